/*
 * Turns text into markup-ready text with character entities and back, and makes MD5 hex strings.
 * The public escape functions each pick a table and pass it to one of two workers, which return
 * either the finished string or a list of patches against the untouched text. Both workers take
 * their decisions from the same scan, so they agree on what is replaced. Decoding goes the other
 * way through a hash built from the largest table on first use. The tables are constant, so there
 * is no call order to keep.
 */
#include "toolbox/HtmlEntities.h"

#include "platform/values/Dictionary.h"
#include "platform/files/Md5.h"

#include <QHash>

namespace ziv {

// The five entities that XML itself predefines. The two larger tables begin with the same five
// rows, so a change here usually belongs there too.
const HTMLEscapeMap gStandard5TMLEscapeMap[] = {
    {"&quot;", 0x0022},
    {"&amp;", 0x0026},
    {"&apos;", 0x0027},
    {"&lt;", 0x003C},
    {"&gt;", 0x003E},
};
// These rows insert markup, not entities. The replacements contain angle brackets and quotes of
// their own, so running the five-entity escape over the result would turn the tags into visible
// text. Decoding does not reverse these rows.
const HTMLEscapeMap gLineBreakAndSpaceHTMLEscapeMap[] = {
    {"<span class=\"tab\"> </span>", 0x0009},
    {"<br>", 0x000A},
    {"<br>", 0x000D},
    {"<br>", 0x2028},
    {"<br>", 0x2029},
};
// Beyond the first five rows this holds named characters from 0x0152 upwards. The Latin-1 range is
// left out, so a no-break space or an accented letter such as é has no row here.
const HTMLEscapeMap gUnicodeHTMLEscapeMap[] = {
    {"&quot;", 0x0022},
    {"&amp;", 0x0026},
    {"&apos;", 0x0027},
    {"&lt;", 0x003C},
    {"&gt;", 0x003E},
    {"&OElig;", 0x0152},
    {"&oelig;", 0x0153},
    {"&Scaron;", 0x0160},
    {"&scaron;", 0x0161},
    {"&Yuml;", 0x0178},
    {"&circ;", 0x02C6},
    {"&tilde;", 0x02DC},
    {"&ensp;", 0x2002},
    {"&emsp;", 0x2003},
    {"&thinsp;", 0x2009},
    {"&zwnj;", 0x200C},
    {"&zwj;", 0x200D},
    {"&lrm;", 0x200E},
    {"&rlm;", 0x200F},
    {"&ndash;", 0x2013},
    {"&mdash;", 0x2014},
    {"&lsquo;", 0x2018},
    {"&rsquo;", 0x2019},
    {"&sbquo;", 0x201A},
    {"&ldquo;", 0x201C},
    {"&rdquo;", 0x201D},
    {"&bdquo;", 0x201E},
    {"&dagger;", 0x2020},
    {"&Dagger;", 0x2021},
    {"&permil;", 0x2030},
    {"&lsaquo;", 0x2039},
    {"&rsaquo;", 0x203A},
    {"&euro;", 0x20AC},
};
// This table serves both directions: escaping searches it by code unit, decoding looks up its
// names. A new row must keep the code units ascending, or the binary search misses entries. Its
// name must be unique and at most 10 characters long including '&' and ';', or decoding will not
// recognise it.
const HTMLEscapeMap gAsciiHTMLEscapeMap[] = {
    {"&quot;", 0x0022},
    {"&amp;", 0x0026},
    {"&apos;", 0x0027},
    {"&lt;", 0x003C},
    {"&gt;", 0x003E},
    {"&nbsp;", 0x00A0},
    {"&iexcl;", 0x00A1},
    {"&cent;", 0x00A2},
    {"&pound;", 0x00A3},
    {"&curren;", 0x00A4},
    {"&yen;", 0x00A5},
    {"&brvbar;", 0x00A6},
    {"&sect;", 0x00A7},
    {"&uml;", 0x00A8},
    {"&copy;", 0x00A9},
    {"&ordf;", 0x00AA},
    {"&laquo;", 0x00AB},
    {"&not;", 0x00AC},
    {"&shy;", 0x00AD},
    {"&reg;", 0x00AE},
    {"&macr;", 0x00AF},
    {"&deg;", 0x00B0},
    {"&plusmn;", 0x00B1},
    {"&sup2;", 0x00B2},
    {"&sup3;", 0x00B3},
    {"&acute;", 0x00B4},
    {"&micro;", 0x00B5},
    {"&para;", 0x00B6},
    {"&middot;", 0x00B7},
    {"&cedil;", 0x00B8},
    {"&sup1;", 0x00B9},
    {"&ordm;", 0x00BA},
    {"&raquo;", 0x00BB},
    {"&frac14;", 0x00BC},
    {"&frac12;", 0x00BD},
    {"&frac34;", 0x00BE},
    {"&iquest;", 0x00BF},
    {"&Agrave;", 0x00C0},
    {"&Aacute;", 0x00C1},
    {"&Acirc;", 0x00C2},
    {"&Atilde;", 0x00C3},
    {"&Auml;", 0x00C4},
    {"&Aring;", 0x00C5},
    {"&AElig;", 0x00C6},
    {"&Ccedil;", 0x00C7},
    {"&Egrave;", 0x00C8},
    {"&Eacute;", 0x00C9},
    {"&Ecirc;", 0x00CA},
    {"&Euml;", 0x00CB},
    {"&Igrave;", 0x00CC},
    {"&Iacute;", 0x00CD},
    {"&Icirc;", 0x00CE},
    {"&Iuml;", 0x00CF},
    {"&ETH;", 0x00D0},
    {"&Ntilde;", 0x00D1},
    {"&Ograve;", 0x00D2},
    {"&Oacute;", 0x00D3},
    {"&Ocirc;", 0x00D4},
    {"&Otilde;", 0x00D5},
    {"&Ouml;", 0x00D6},
    {"&times;", 0x00D7},
    {"&Oslash;", 0x00D8},
    {"&Ugrave;", 0x00D9},
    {"&Uacute;", 0x00DA},
    {"&Ucirc;", 0x00DB},
    {"&Uuml;", 0x00DC},
    {"&Yacute;", 0x00DD},
    {"&THORN;", 0x00DE},
    {"&szlig;", 0x00DF},
    {"&agrave;", 0x00E0},
    {"&aacute;", 0x00E1},
    {"&acirc;", 0x00E2},
    {"&atilde;", 0x00E3},
    {"&auml;", 0x00E4},
    {"&aring;", 0x00E5},
    {"&aelig;", 0x00E6},
    {"&ccedil;", 0x00E7},
    {"&egrave;", 0x00E8},
    {"&eacute;", 0x00E9},
    {"&ecirc;", 0x00EA},
    {"&euml;", 0x00EB},
    {"&igrave;", 0x00EC},
    {"&iacute;", 0x00ED},
    {"&icirc;", 0x00EE},
    {"&iuml;", 0x00EF},
    {"&eth;", 0x00F0},
    {"&ntilde;", 0x00F1},
    {"&ograve;", 0x00F2},
    {"&oacute;", 0x00F3},
    {"&ocirc;", 0x00F4},
    {"&otilde;", 0x00F5},
    {"&ouml;", 0x00F6},
    {"&divide;", 0x00F7},
    {"&oslash;", 0x00F8},
    {"&ugrave;", 0x00F9},
    {"&uacute;", 0x00FA},
    {"&ucirc;", 0x00FB},
    {"&uuml;", 0x00FC},
    {"&yacute;", 0x00FD},
    {"&thorn;", 0x00FE},
    {"&yuml;", 0x00FF},
    {"&OElig;", 0x0152},
    {"&oelig;", 0x0153},
    {"&Scaron;", 0x0160},
    {"&scaron;", 0x0161},
    {"&Yuml;", 0x0178},
    {"&fnof;", 0x0192},
    {"&circ;", 0x02C6},
    {"&tilde;", 0x02DC},
    {"&Alpha;", 0x0391},
    {"&Beta;", 0x0392},
    {"&Gamma;", 0x0393},
    {"&Delta;", 0x0394},
    {"&Epsilon;", 0x0395},
    {"&Zeta;", 0x0396},
    {"&Eta;", 0x0397},
    {"&Theta;", 0x0398},
    {"&Iota;", 0x0399},
    {"&Kappa;", 0x039A},
    {"&Lambda;", 0x039B},
    {"&Mu;", 0x039C},
    {"&Nu;", 0x039D},
    {"&Xi;", 0x039E},
    {"&Omicron;", 0x039F},
    {"&Pi;", 0x03A0},
    {"&Rho;", 0x03A1},
    {"&Sigma;", 0x03A3},
    {"&Tau;", 0x03A4},
    {"&Upsilon;", 0x03A5},
    {"&Phi;", 0x03A6},
    {"&Chi;", 0x03A7},
    {"&Psi;", 0x03A8},
    {"&Omega;", 0x03A9},
    {"&alpha;", 0x03B1},
    {"&beta;", 0x03B2},
    {"&gamma;", 0x03B3},
    {"&delta;", 0x03B4},
    {"&epsilon;", 0x03B5},
    {"&zeta;", 0x03B6},
    {"&eta;", 0x03B7},
    {"&theta;", 0x03B8},
    {"&iota;", 0x03B9},
    {"&kappa;", 0x03BA},
    {"&lambda;", 0x03BB},
    {"&mu;", 0x03BC},
    {"&nu;", 0x03BD},
    {"&xi;", 0x03BE},
    {"&omicron;", 0x03BF},
    {"&pi;", 0x03C0},
    {"&rho;", 0x03C1},
    {"&sigmaf;", 0x03C2},
    {"&sigma;", 0x03C3},
    {"&tau;", 0x03C4},
    {"&upsilon;", 0x03C5},
    {"&phi;", 0x03C6},
    {"&chi;", 0x03C7},
    {"&psi;", 0x03C8},
    {"&omega;", 0x03C9},
    {"&thetasym;", 0x03D1},
    {"&upsih;", 0x03D2},
    {"&piv;", 0x03D6},
    {"&ensp;", 0x2002},
    {"&emsp;", 0x2003},
    {"&thinsp;", 0x2009},
    {"&zwnj;", 0x200C},
    {"&zwj;", 0x200D},
    {"&lrm;", 0x200E},
    {"&rlm;", 0x200F},
    {"&ndash;", 0x2013},
    {"&mdash;", 0x2014},
    {"&lsquo;", 0x2018},
    {"&rsquo;", 0x2019},
    {"&sbquo;", 0x201A},
    {"&ldquo;", 0x201C},
    {"&rdquo;", 0x201D},
    {"&bdquo;", 0x201E},
    {"&dagger;", 0x2020},
    {"&Dagger;", 0x2021},
    {"&bull;", 0x2022},
    {"&hellip;", 0x2026},
    {"&permil;", 0x2030},
    {"&prime;", 0x2032},
    {"&Prime;", 0x2033},
    {"&lsaquo;", 0x2039},
    {"&rsaquo;", 0x203A},
    {"&oline;", 0x203E},
    {"&frasl;", 0x2044},
    {"&euro;", 0x20AC},
    {"&image;", 0x2111},
    {"&weierp;", 0x2118},
    {"&real;", 0x211C},
    {"&trade;", 0x2122},
    {"&alefsym;", 0x2135},
    {"&larr;", 0x2190},
    {"&uarr;", 0x2191},
    {"&rarr;", 0x2192},
    {"&darr;", 0x2193},
    {"&harr;", 0x2194},
    {"&crarr;", 0x21B5},
    {"&lArr;", 0x21D0},
    {"&uArr;", 0x21D1},
    {"&rArr;", 0x21D2},
    {"&dArr;", 0x21D3},
    {"&hArr;", 0x21D4},
    {"&forall;", 0x2200},
    {"&part;", 0x2202},
    {"&exist;", 0x2203},
    {"&empty;", 0x2205},
    {"&nabla;", 0x2207},
    {"&isin;", 0x2208},
    {"&notin;", 0x2209},
    {"&ni;", 0x220B},
    {"&prod;", 0x220F},
    {"&sum;", 0x2211},
    {"&minus;", 0x2212},
    {"&lowast;", 0x2217},
    {"&radic;", 0x221A},
    {"&prop;", 0x221D},
    {"&infin;", 0x221E},
    {"&ang;", 0x2220},
    {"&and;", 0x2227},
    {"&or;", 0x2228},
    {"&cap;", 0x2229},
    {"&cup;", 0x222A},
    {"&int;", 0x222B},
    {"&there4;", 0x2234},
    {"&sim;", 0x223C},
    {"&cong;", 0x2245},
    {"&asymp;", 0x2248},
    {"&ne;", 0x2260},
    {"&equiv;", 0x2261},
    {"&le;", 0x2264},
    {"&ge;", 0x2265},
    {"&sub;", 0x2282},
    {"&sup;", 0x2283},
    {"&nsub;", 0x2284},
    {"&sube;", 0x2286},
    {"&supe;", 0x2287},
    {"&oplus;", 0x2295},
    {"&otimes;", 0x2297},
    {"&perp;", 0x22A5},
    {"&sdot;", 0x22C5},
    {"&lceil;", 0x2308},
    {"&rceil;", 0x2309},
    {"&lfloor;", 0x230A},
    {"&rfloor;", 0x230B},
    {"&lang;", 0x2329},
    {"&rang;", 0x232A},
    {"&loz;", 0x25CA},
    {"&spades;", 0x2660},
    {"&clubs;", 0x2663},
    {"&hearts;", 0x2665},
    {"&diams;", 0x2666},
};

// The sizes are taken here because the array bounds are known only where the tables are defined;
// the header declares them without a length. The header's extern declarations also give these
// constants external linkage, which a namespace-level const would otherwise lack.
const qsizetype gStandard5TMLEscapeMapSize = std::size(gStandard5TMLEscapeMap);
const qsizetype gLineBreakAndSpaceHTMLEscapeMapSize = std::size(gLineBreakAndSpaceHTMLEscapeMap);
const qsizetype gUnicodeHTMLEscapeMapSize = std::size(gUnicodeHTMLEscapeMap);
const qsizetype gAsciiHTMLEscapeMapSize = std::size(gAsciiHTMLEscapeMap);

int EscapeMapCompare(char16_t codeUnit, const HTMLEscapeMap& entry)
{
    if (codeUnit < entry.uchar)
        return -1;
    return codeUnit > entry.uchar ? 1 : 0;
}

namespace {

// Binary search, correct only for a table in ascending code unit order. For '<' (0x3C) in the
// five-row table, the middle row 2 holds 0x27, so low becomes 3, and row 3 matches. The result
// points into the table itself, so nobody has to free it.
const HTMLEscapeMap* findEscape(char16_t codeUnit, const HTMLEscapeMap* table, qsizetype size)
{
    qsizetype low = 0;
    // The bounds must stay signed: with size 0, or when the unit sorts before the first row, high
    // becomes -1 and ends the loop.
    qsizetype high = size - 1;
    while (low <= high) {
        const qsizetype middle = low + (high - low) / 2;
        const int order = EscapeMapCompare(codeUnit, table[middle]);
        if (order == 0)
            return &table[middle];
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

// Calls escape(index, text) for every code unit that is to be replaced.
template<class F>
void forEachEscape(
    const QString& text, const HTMLEscapeMap* table, qsizetype size, bool escapingUnicode, F escape)
{
    // The pointer stays valid because the text is not modified during the scan. Indices count
    // UTF-16 code units, not whole characters.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i];
        // A named entity wins over a number: with the largest table é becomes "&eacute;", while ł
        // (0x0142), which has no row, becomes "&#322;" if escapingUnicode is set. A null table is
        // accepted and leaves just the numeric form. Units up to 127 without a row are not
        // reported.
        if (const HTMLEscapeMap* entry = table ? findEscape(unit, table, size) : nullptr)
            escape(i, QLatin1String(entry->escapeSequence));
        else if (escapingUnicode && unit > 127)
            escape(i, QStringLiteral("&#%1;").arg(unsigned(unit)));
    }
}

} // namespace

// Copies the unescaped stretches between replacements in one go instead of unit by unit. For "a<b"
// the callback at index 1 appends "a" and "&lt;" and sets runStart to 2; the final append adds
// "b".
QString stringByEscapingHtmlUsingTable(
    const QString& text, const HTMLEscapeMap* table, qsizetype size, bool escapingUnicode)
{
    if (text.isEmpty())
        return text;
    QString out;
    // The extra eighth is a guess at the growth; the string still grows by itself when many units
    // are escaped.
    out.reserve(text.size() + text.size() / 8);
    qsizetype runStart = 0;
    forEachEscape(text, table, size, escapingUnicode, [&](qsizetype index, const QString& escape) {
        out.append(QStringView(text).mid(runStart, index - runStart));
        out.append(escape);
        runStart = index + 1;
    });
    // Each replacement sets runStart to at least 1, so 0 means nothing was replaced and the
    // original string can be returned without building a copy.
    if (runStart == 0)
        return text;
    out.append(QStringView(text).mid(runStart));
    return out;
}

// Each index refers to the original text, not to the text after earlier patches. "a<b>" gives
// index 1 with "&lt;" and index 3 with "&gt;". Whoever applies them front to back must add the
// growth of the patches already applied, or work from the last patch to the first.
Ref<Array> patchesWithStringByEscapingHtmlUsingTable(
    const QString& text, const HTMLEscapeMap* table, qsizetype size, bool escapingUnicode)
{
    if (text.isEmpty())
        return {};
    Ref<Array> patches;
    forEachEscape(text, table, size, escapingUnicode, [&](qsizetype index, const QString& escape) {
        // The array is created at the first hit, which is what keeps the result null when nothing
        // needs escaping.
        if (!patches)
            patches = Array::create();
        patches->addObject(Dictionary::create({{QStringLiteral("index"), Value(qint64(index))},
            {QStringLiteral("escape character"), Value(escape)}}));
    });
    return patches;
}

QString stringByEscapingForXmlStandardFive(const QString& text)
{
    return stringByEscapingHtmlUsingTable(text, gStandard5TMLEscapeMap, gStandard5TMLEscapeMapSize, false);
}

QString stringByEscapingForHtmlSpecialCharacters(const QString& text)
{
    return stringByEscapingHtmlUsingTable(text, gUnicodeHTMLEscapeMap, gUnicodeHTMLEscapeMapSize, false);
}

// The output is pure ASCII: every unit above 127 becomes a named or a numeric reference.
QString stringByEscapingAsciiHtmlSpecialCharacters(const QString& text)
{
    return stringByEscapingHtmlUsingTable(text, gAsciiHTMLEscapeMap, gAsciiHTMLEscapeMapSize, true);
}

Ref<Array> patchesWithStringByEscapingStandard5HtmlSpecialCharacters(const QString& text)
{
    return patchesWithStringByEscapingHtmlUsingTable(
        text, gStandard5TMLEscapeMap, gStandard5TMLEscapeMapSize, false);
}

// The units of this table and of the five-entity table do not overlap, so patch lists made by both
// from the same text never claim the same index.
Ref<Array> patchesWithStringByEscapingLineBreakHtmlSpecialCharacters(const QString& text)
{
    return patchesWithStringByEscapingHtmlUsingTable(
        text, gLineBreakAndSpaceHTMLEscapeMap, gLineBreakAndSpaceHTMLEscapeMapSize, false);
}

Ref<Array> patchesWithStringByEscapingAsciiHtmlSpecialCharacters(const QString& text)
{
    return patchesWithStringByEscapingHtmlUsingTable(
        text, gAsciiHTMLEscapeMap, gAsciiHTMLEscapeMapSize, true);
}

QString stringByEncodingXmlStandardFive(const QString& text)
{
    return stringByEscapingForXmlStandardFive(text);
}

// With unicodeOnly set, é stays as it is because the smaller table lacks it and numeric references
// are off; otherwise it becomes "&eacute;".
QString stringByEncodingHTMLEntities(const QString& text, bool unicodeOnly)
{
    return unicodeOnly ? stringByEscapingForHtmlSpecialCharacters(text)
                       : stringByEscapingAsciiHtmlSpecialCharacters(text);
}

QString stringByEncodingHTMLEntities(const QString& text)
{
    return stringByEscapingAsciiHtmlSpecialCharacters(text);
}

namespace {

// The keys keep their '&' and ';', so a candidate cut from the text can be looked up unchanged.
// Lookup is case-sensitive, which keeps "&Alpha;" and "&alpha;" apart. The static is initialised
// once, even when several threads call this first.
const QHash<QString, char16_t>& namedEntities()
{
    static const QHash<QString, char16_t> names = [] {
        QHash<QString, char16_t> h;
        for (qsizetype i = 0; i < gAsciiHTMLEscapeMapSize; ++i)
            h.insert(QLatin1String(gAsciiHTMLEscapeMap[i].escapeSequence), gAsciiHTMLEscapeMap[i].uchar);
        return h;
    }();
    return names;
}

// The number of a numeric reference the way the platform's scanner reads it: leading blanks,
// then a signed decimal or a hexadecimal number with an optional 0x; it must fill the whole body.
bool scanReferenceNumber(QStringView body, bool hexadecimal, long long* value)
{
    qsizetype i = 0;
    while (i < body.size() && (body[i] == u' ' || body[i] == u'\t' || body[i] == u'\n' || body[i] == u'\r'))
        ++i;
    bool negative = false;
    // A sign is accepted just in decimal numbers and the 0x prefix just in hexadecimal ones.
    if (hexadecimal) {
        if (i + 1 < body.size() && body[i] == u'0' && (body[i + 1] == u'x' || body[i + 1] == u'X'))
            i += 2;
    } else if (i < body.size() && (body[i] == u'+' || body[i] == u'-')) {
        negative = body[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    long long number = 0;
    for (; i < body.size(); ++i) {
        const char16_t c = body[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hexadecimal && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hexadecimal && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        // Capping at 2^40 keeps the multiplication from overflowing however many digits follow,
        // and a capped number is still far above the largest value the caller accepts.
        number = std::min(number * (hexadecimal ? 16 : 10) + digit, 1LL << 40);
    }
    // Catches a body without digits, such as an empty one, a lone sign or a bare "0x". The output
    // value is written on success only.
    if (i == digitsStart)
        return false;
    *value = negative ? -number : number;
    return true;
}

} // namespace

// Works from the last '&' to the first, so a replacement, which shortens the text, does not shift
// the positions still to be visited. A '&' that comes out of a replacement is not taken as a new
// start: "&amp;lt;" becomes "&lt;" and stays so. Anything not recognised is left as written.
QString stringByUnescapingFromHtmlSpecialCharacters(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString out = text;
    // The test for amp > 0 is needed because lastIndexOf reads a start of -1 as the last
    // character, so the search would begin again from the end.
    for (qsizetype amp = out.lastIndexOf(u'&'); amp >= 0;
         amp = amp > 0 ? out.lastIndexOf(u'&', amp - 1) : -1) {
        const qsizetype semicolon = out.indexOf(u';', amp + 1);
        // Goes on rather than stopping, since an earlier '&' may still have its semicolon, as in
        // "&lt; a & b".
        if (semicolon < 0)
            continue;
        const qsizetype length = semicolon - amp + 1;
        // 4 is the length of "&lt;" or "&#9;" and 10 that of "&thetasym;", the longest name in the
        // table. The lower bound also makes reading candidate[2] below valid.
        if (length < 4 || length > 10)
            continue;
        // This is a view into out, so it must not be used after a replace call.
        const QStringView candidate = QStringView(out).mid(amp, length);
        if (candidate[1] == u'#') {
            const bool hexadecimal = candidate[2] == u'x' || candidate[2] == u'X';
            long long value = 0;
            // The body is what lies between the prefix and the semicolon: "&#x41;" has length 6,
            // so 2 characters are taken from offset 3, giving "41" and the letter A. The range
            // check rejects zero, negative numbers and values that would not fit one code unit.
            if (scanReferenceNumber(
                    candidate.mid(hexadecimal ? 3 : 2, length - (hexadecimal ? 4 : 3)), hexadecimal, &value)
                && value >= 1 && value <= 0xFFFE)
                out.replace(amp, length, QChar(char16_t(value)));
            continue;
        }
        const auto found = namedEntities().constFind(candidate.toString());
        if (found != namedEntities().constEnd())
            out.replace(amp, length, QChar(found.value()));
    }
    return out;
}

QString stringByDecodingHTMLEntities(const QString& text)
{
    return stringByUnescapingFromHtmlSpecialCharacters(text);
}

QString CMFilter(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    return QString::fromLatin1(md5Digest(data).toHex());
}

// Unlike CMFilter this has no special case for empty text, which is hashed as zero bytes.
QString CMString(const QString& text)
{
    return QString::fromLatin1(md5Digest(text.toUtf8()).toHex());
}

} // namespace ziv
