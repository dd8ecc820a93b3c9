/*
 * Measures, cleans, shortens and links the texts of fields, working on UTF-16 units throughout.
 * Functions that take a text by reference change it in place, while those that return one leave
 * their argument as it was. Where attributes are changed by run, the runs are collected in a first
 * pass and changed in a second, so the walk does not meet its own changes. The three character
 * tests at the top differ on purpose of use: one parts words, one finds blanks, one ends
 * addresses.
 */
#include "toolbox/Strings.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"

#include <QBuffer>
#include <QUrl>

namespace ziv {

namespace {

// Narrower than isBlank: a carriage return or U+2028 does not end a word.
bool isWordSeparator(QChar c)
{
    return c == u' ' || c == QChar(0x3000) || c == u'\t' || c == u'\n';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(0x3000) || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x2028);
}

// Adds the double quote to the blanks, so a quoted address ends before its closing quote, but does
// not include U+2028.
bool isAddressTerminator(QChar c)
{
    return c == u' ' || c == QChar(0x3000) || c == u'\t' || c == u'\n' || c == u'\r' || c == u'"';
}

const char* const SchemePrefixes[] = {
    "ftp:",
    "http:",
    "gopher:",
    "mailto:",
    "news:",
    "nntp:",
    "telnet:",
    "wais:",
    "file:",
    "prospero:",
    "z39.50s:",
    "z39.50r:",
    "cid:",
    "mid:",
    "vemmi:",
    "service:",
    "imap:",
    "nfs:",
    "acap:",
    "rtsp:",
    "tip:",
    "pop:",
    "data:",
    "dav:",
    "opaquelocktoken:",
    "sip:",
    "sips:",
    "tel:",
    "fax:",
    "modem:",
    "ldap:",
    "https:",
    "soap.beep:",
    "soap.beeps:",
    "xmlrpc.beep:",
    "xmlrpc.beeps:",
    "urn:",
    "go:",
    "h323:",
    "ipp:",
    "tftp:",
    "mupdate:",
    "pres:",
    "im:",
    "afs:",
    "tn3270:",
    "mailserver:",
};
// Two neighbouring literals with a missing comma would silently join into one; the count catches
// that. It has to be raised with each added scheme.
static_assert(std::size(SchemePrefixes) == 47);

Ref<AttributedString> withDefaultFont(const QString& string, double size)
{
    auto attributes = Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(size))}});
    return AttributedString::create(string, attributes);
}

} // namespace

// Counts the steps from separator to non-separator, so runs of blanks and blanks at either end add
// nothing: " a  b " has 2 words.
qsizetype countWordsInString(const QString& string)
{
    qsizetype words = 0;
    bool inWord = false;
    for (QChar c : string) {
        bool separator = isWordSeparator(c);
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

qsizetype countCharactersInStringIgnoringSpaces(const QString& string)
{
    qsizetype n = string.size();
    for (QChar c : string)
        if (isBlank(c))
            --n;
    return n;
}

// Four digits for each UTF-16 unit, padded with zeros: "Az" gives "0041007a". A character outside
// the basic plane is two units and takes eight digits.
QString hexStringFromString(const QString& string)
{
    QString hex;
    hex.reserve(string.size() * 4);
    for (QChar c : string)
        hex += QString::asprintf("%04x", unsigned(c.unicode()));
    return hex;
}

// Order counts, as the stops are compared pair by pair. A missing array equals nothing, not even
// another missing one, and an entry that is not a TextTab makes the arrays differ.
bool isSameTabStops(const Ref<Array>& a, const Ref<Array>& b)
{
    if (!a || !b || a->count() != b->count())
        return false;
    for (qsizetype i = 0; i < a->count(); ++i) {
        auto ta = a->objectAtIndex(i).as<TextTab>();
        auto tb = b->objectAtIndex(i).as<TextTab>();
        if (!ta || !tb)
            return false;
        // Compared in single precision, so differences that a float cannot hold do not count.
        if (float(ta->location()) != float(tb->location()) || ta->tabStopType() != tb->tabStopType())
            return false;
    }
    return true;
}

Ref<AttributedString> attributedStringWithString(const QString& string)
{
    return withDefaultFont(string, Font::systemFontSize());
}

Ref<AttributedString> attributedStringWithStringForColumn(const QString& string)
{
    return withDefaultFont(string, Font::smallSystemFontSize());
}

// The image travels as the TIFF bytes of an attached file. The buffer writes straight into tiff,
// so the bytes are there for the wrapper once save returns.
void appendImageToAttributedString(const QImage& image, AttributedString& text)
{
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    auto wrapper = FileWrapper::regularFileWithContents(tiff);
    wrapper->setPreferredFilename(QStringLiteral("dummy.tif"));
    wrapper->setFilename(QStringLiteral("dummy.tif"));
    text.appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper)));
}

// Fills in the background where the text has none; runs with a colour of their own keep it. The
// colour is made fully opaque first.
void appendBackgroundColorToAttributedString(const Ref<Color>& color, AttributedString& text)
{
    if (!color)
        return;
    Ref<Color> opaque = color->colorWithAlphaComponent(1.0);
    std::vector<Range> bare;
    text.enumerateAttribute(
        BackgroundColorAttributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
            if (v.isNil())
                bare.push_back(r);
        });
    for (const Range& r : bare)
        text.addAttribute(BackgroundColorAttributeName, Value(opaque), r);
}

// Reads the runs from text and writes to the copy; the ranges fit both because no character
// changes. With a factor of 1.5 a tab at 72 moves to 108. Styles without tab stops are left alone.
Ref<AttributedString> multiplyTabLocationsIn(const AttributedString& text, float factor)
{
    Ref<AttributedString> copy = text.mutableCopy();
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> changes;
    text.enumerateAttribute(
        ParagraphStyleAttributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
            auto style = v.as<ParagraphStyle>();
            if (!style || !style->tabStops() || style->tabStops()->isEmpty())
                return;
            // The style object may be shared by other runs and texts, so a copy takes the new tabs
            // and is frozen again before use.
            auto changed = style->mutableCopy();
            auto tabs = Array::create();
            for (const Value& t : *style->tabStops())
                if (auto tab = t.as<TextTab>())
                    tabs->addObject(TextTab::create(tab->tabStopType(), tab->location() * factor));
            changed->setTabStops(tabs);
            changed->setMutable(false);
            changes.emplace_back(r, changed);
        });
    for (const auto& [r, style] : changes)
        copy->addAttribute(ParagraphStyleAttributeName, Value(style), r);
    return copy;
}

void stringReplacingTabsAndReturns(QString& string)
{
    for (QChar& c : string)
        if (isBlank(c))
            c = u' ';
}

// Swaps one character for one, so the length and the positions still to be visited hold
// throughout. Plain spaces are skipped to spare needless edits.
void attributedStringReplacingTabsAndReturns(AttributedString& text)
{
    const QString& s = text.string();
    for (qsizetype i = 0; i < s.size(); ++i)
        if (isBlank(s[i]) && s[i] != u' ')
            text.replaceCharactersInRange({i, 1}, QStringLiteral(" "));
}

// Only the first character of a key is compared. The first matching entry wins, and inserted text
// is not searched again, so replacements cannot feed each other. An entry with an empty string
// drops the character.
QString stringReplacingCharactersInString(const QString& string, const Dictionary& replacements)
{
    QString result;
    result.reserve(string.size());
    for (QChar c : string) {
        bool replaced = false;
        for (const auto& entry : replacements) {
            if (!entry.key.isEmpty() && entry.key[0] == c) {
                result += entry.value.toString();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += c;
    }
    return result;
}

Ref<AttributedString> attributedStringRemovingAttachments(const Ref<AttributedString>& text)
{
    if (!text || text->length() == 0)
        return nullptr;
    Ref<AttributedString> copy = text->mutableCopy();
    qsizetype i = 0;
    while (i < copy->length()) {
        Range run;
        Value attachment = copy->attributeAtIndex(AttachmentAttributeName, i, &run);
        // The i + 1 guarantees progress even if the run's end does not lie beyond i.
        if (attachment.isNil())
            i = std::max(run.end(), i + 1);
        else if (copy->string()[i] == QChar(AttachmentCharacter))
            copy->deleteCharactersInRange({i, 1});
        else
            ++i;
    }
    copy->fixAttributesInRange({0, copy->length()});
    return copy;
}

// Answers the first line with content: leading characters up to code 31 are skipped, then the line
// is cut at its newline. With a limit of 5, "\n\tHello world\nmore" gives "Hello...". The dots
// come on top of the limit, so a shortened text is three longer than it; a negative limit counts
// as 0.
Ref<AttributedString> attributedStringInLimitedLength(const Ref<AttributedString>& text, qsizetype limit)
{
    if (!text || text->length() == 0)
        return AttributedString::create();
    const QString& s = text->string();
    qsizetype first = 0;
    while (first < s.size() && s[first].unicode() <= 31)
        ++first;
    if (first >= s.size())
        return AttributedString::create();
    // Only the end is used: the line may begin before first, with control characters that were
    // just skipped.
    Range line = lineRangeForRange(s, {first, 0});
    qsizetype end = line.end();
    if (end > first && s[end - 1] == u'\n')
        --end;
    if (end <= first)
        return AttributedString::create();
    Ref<AttributedString> part = text->attributedSubstringFromRange({first, end - first});
    if (part->length() <= limit)
        return part;
    Ref<AttributedString> shortened
        = text->attributedSubstringFromRange({first, std::max<qsizetype>(limit, 0)});
    shortened->appendAttributedString(*AttributedString::create(QStringLiteral("...")));
    return shortened;
}

bool extractURLandFromString(AttributedString& text, bool make)
{
    if (text.length() == 0)
        return false;
    bool changed = false;
    if (!make) {
        std::vector<Range> links;
        text.enumerateAttribute(LinkAttributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
            if (!v.isNil())
                links.push_back(r);
        });
        for (const Range& r : links)
            text.removeAttribute(LinkAttributeName, r);
        return !links.empty();
    }
    const QString s = text.string();
    static const QByteArray escaped("!*'();:@&=+$,/?%#[]");
    for (const char* prefix : SchemePrefixes) {
        const QString scheme = QString::fromLatin1(prefix);
        qsizetype from = 0;
        while (from < s.size()) {
            qsizetype at = s.indexOf(scheme, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            qsizetype end = at;
            while (end < s.size() && !isAddressTerminator(s[end]))
                ++end;
            // A scheme with nothing after it is no address; the search goes on behind it.
            if (end - at > scheme.size()) {
                // Everything but the unreserved characters is escaped, the scheme separator too.
                QString address = QString::fromLatin1(
                    QUrl::toPercentEncoding(s.mid(at, end - at), QByteArray(), escaped));
                if (QUrl(address).isValid()) {
                    text.addAttribute(LinkAttributeName, Value(address), {at, end - at});
                    changed = true;
                }
                from = end;
            } else {
                from = at + scheme.size();
            }
        }
    }
    return changed;
}

// Answers one range from the start of the first run holding the number to the end of the last,
// with whatever lies between: runs {2, 3} and {8, 2} give {2, 8}. An immutable or empty text, or
// one without the number, answers MaxRangeNotFound with length 0.
Range maxRangeForAttributeInText(
    const AttributedString& text, const QString& attributeName, std::uint64_t number)
{
    Range result {MaxRangeNotFound, 0};
    if (!text.isMutable() || text.length() == 0)
        return result;
    text.enumerateAttribute(attributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
        if (v.isNil() || !v.isNumber() || v.toUInt64() != number)
            return;
        if (result.location == MaxRangeNotFound)
            result.location = r.location;
        result.length = r.end() - result.location;
    });
    return result;
}

} // namespace ziv
