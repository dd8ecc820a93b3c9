/*
 * Decodes the blocks of a MORE file: styled texts, formatting rules, paragraph formats and the
 * font list. Texts are byte strings with escape codes; getTextFromDataAt walks the codes and
 * TextBlockReader turns them into attributed runs, along with records that let the document apply
 * the formatting again later. Rule blocks are fixed-size records followed by a string area;
 * getRulesFromDataAt checks the records' range and RuleBlockReader sorts the results into item,
 * text, comment and label rules. The font list has to be read before texts, because their font
 * codes are positions in it. Reads outside the file or the block end in a null, empty or false
 * result, mostly with a reason for the caller.
 */
#include "Plugins_non_bundled/FileImport/MORE/MoreReaders.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/AdvancedLog.h"

#include <array>
#include <cmath>

namespace ziv {

namespace {

// The text attribute under which finish stores the list of post-process records.
const QString kPostProcessAttribute = QStringLiteral("ziv text attributes for post process");

Ref<Dictionary> postProcessRecord(const QString& name, const Value& value, qsizetype location, qsizetype length)
{
    return Dictionary::create({{QStringLiteral("name"), name}, {QStringLiteral("value"), value},
        {QStringLiteral("range"), Value::range({location, length})}});
}

// Returns false so that a caller with a bool result can fail in one statement; callers that return
// a pointer return null themselves. The error pointer may be null.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// A point is 20 twips, so 720 twips give 36 points.
double twipsToPoints(std::uint32_t twips)
{
    return twips * 72.0 / 1440.0;
}

// Scales 16 bit channels so that 65535 becomes 1.0; the colour is fully opaque.
Ref<Color> calibratedColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    return Color::colorWithCalibratedRed(red / 65535.0, green / 65535.0, blue / 65535.0, 1.0);
}

// Gives the placeholder text for a page field. An unknown code gives an empty string, which
// appendPlain ignores, so such a field leaves no trace in the text.
QString fieldText(std::uint32_t code)
{
    switch (code) {
    case 0x00010000:
    case 0x00020000:
        return QStringLiteral("?cti?");
    case 0x00030000:
        return QStringLiteral("?fn?");
    case 0x00040000:
        return QStringLiteral("?pt?");
    case 0x0005000A:
        return QStringLiteral("?pn?");
    case 0x00060001:
    case 0x00070001:
        return QStringLiteral("?cH?:?cM?:?cS?");
    case 0x00080200:
    case 0x00090200:
        return QStringLiteral("?cY?/?cm?/?cd?");
    case 0x000C000A:
        return QStringLiteral("?tpc?");
    default:
        return {};
    }
}

// Kinds other than the three listed, unknown ones included, become left tabs.
TextTabType tabTypeOfAlignment(std::uint8_t kind)
{
    switch (kind) {
    case 0x03:
        return TextTabType::Right;
    case 0x04:
        return TextTabType::Decimal;
    case 0x02:
        return TextTabType::Center;
    default:
        return TextTabType::Left;
    }
}

// The runs of a text block: where each began (nothing while it is not open).
enum RunKind { FontRun, SizeRun, BoldRun, ItalicRun, UnderlineRun, OutlineRun, ShadowRun, SuperscriptRun, SubscriptRun, ColorRun, RunKinds };

// Builds one attributed text from plain pieces and run codes. The length of the text so far is the
// writing position: starting a run notes it, and ending the run applies the attribute from there
// to the current end. Positions thus count characters of the result, not bytes of the block. Font,
// size and colour are held as current values and are read when a run ends, so they may change only
// after the old run is closed.
class TextBlockReader {
public:
    TextBlockReader(const QStringList& fontList)
        : _fontList(fontList)
        , _fontName(fontList.value(0))
    {
    }

    Ref<AttributedString> text = AttributedString::create();
    Ref<Array> records = Array::create();

    void appendPlain(const QString& string)
    {
        if (!string.isEmpty())
            text->appendAttributedString(*AttributedString::create(string));
    }
    // Closes an open run of the same kind first, so a repeated start code splits the run instead
    // of dropping its first part.
    void start(RunKind kind)
    {
        end(kind);
        _marks[kind] = text->length();
    }
    // A run started at 5 and ended at length 12 gets the range 5 with length 7. Ending a run that
    // is not open, or one without characters, changes nothing.
    void end(RunKind kind)
    {
        if (!_marks[kind])
            return;
        const qsizetype from = *_marks[kind];
        _marks[kind].reset();
        const qsizetype length = text->length() - from;
        if (length <= 0)
            return;
        // Three ways to store a run: add writes to the text and to the records, setFont to the
        // text alone, and keep to the records alone.
        auto add = [&](const QString& name, const Value& value) { addTextAttribute(name, value, from, length, *text, records); };
        auto setFont = [&](const Ref<Font>& font) { text->addAttribute(FontAttributeName, font, {from, length}); };
        auto keep = [&](const QString& name, const Value& value) {
            records->addObject(postProcessRecord(name, value, from, length));
        };
        switch (kind) {
        // A font attribute carries name and size together, so font and size runs both build it
        // from the two current values. Their records hold just the part that the run itself sets.
        case FontRun: {
            const Ref<Font> font = fontWithNameAndSize(_fontName, _size);
            setFont(font);
            add(QStringLiteral("ziv font name for post process"), font->fontName());
            break;
        }
        case SizeRun:
            setFont(fontWithNameAndSize(_fontName, _size));
            add(QStringLiteral("ziv text size for post process"), _size);
            break;
        // Bold and italic are kept for the document alone. It switches the trait over the font a
        // run has once its stylesheets are applied, and applying them keeps the traits of a font
        // already in the text: a bold font set here would be switched back to plain.
        case BoldRun:
            keep(QStringLiteral("ziv bold font for post process"), true);
            break;
        case ItalicRun:
            keep(QStringLiteral("ziv italic font for post process"), true);
            break;
        case UnderlineRun:
            add(UnderlineStyleAttributeName, int(UnderlineStyleSingle));
            break;
        case OutlineRun:
            add(StrokeWidthAttributeName, 3.0);
            break;
        case ShadowRun:
            // The offset grows with the text: an eighth of the size, so 2 points at the default
            // size of 16.
            add(ShadowAttributeName, Shadow::create(QSizeF(0.125 * _size, -0.125 * _size), 0, nullptr));
            break;
        // Superscript and subscript are the same attribute with opposite signs, so one has to be
        // closed before the other begins.
        case SuperscriptRun:
            add(SuperscriptAttributeName, 1);
            break;
        case SubscriptRun:
            add(SuperscriptAttributeName, -1);
            break;
        case ColorRun:
            if (_color)
                add(ForegroundColorAttributeName, _color);
            break;
        case RunKinds:
            break;
        }
    }
    void startFont(std::uint16_t number)
    {
        end(FontRun); // with the font that was current before the code
        // Font numbers start at 1 and the top bit is ignored: 3 and 0x8003 both give index 2.
        // Number 0 or one past the list falls back to the first font.
        const int index = int(number & 0x7FFF) - 1;
        _fontName = index >= 0 && index < _fontList.size() ? _fontList[index] : _fontList.value(0);
        start(FontRun);
    }
    // The run is closed before the name goes back to the default, or it would get the default
    // font.
    void endFont()
    {
        end(FontRun);
        _fontName = _fontList.value(0);
    }
    void startSize(std::uint16_t size)
    {
        // Closes the old run while _size still holds its value; the end inside start then finds
        // nothing open.
        end(SizeRun);
        _size = size;
        start(SizeRun);
    }
    void startColor(const Ref<Color>& color)
    {
        end(ColorRun);
        _color = color;
        start(ColorRun);
    }
    // Attaches all records as one attribute over the whole text; each record holds its own range.
    // A text without records or characters gets no such attribute.
    void finish()
    {
        if (records->count() > 0 && text->length() > 0)
            text->addAttribute(kPostProcessAttribute, records, {0, text->length()});
    }

private:
    QStringList _fontList;
    QString _fontName;
    double _size = 16.0;
    Ref<Color> _color;
    std::array<std::optional<qsizetype>, RunKinds> _marks;
};

} // namespace

Ref<Font> fontWithNameAndSize(const QString& name, double size)
{
    return classicImportFontWithNameAndSize(name, size);
}

// Stores the same value twice: as an attribute for now, and as a record with its range for the
// pass after the stylesheets.
void addTextAttribute(const QString& name, const Value& value, qsizetype location, qsizetype length,
    AttributedString& text, const Ref<Array>& records)
{
    text.addAttribute(name, value, {location, length});
    records->addObject(postProcessRecord(name, value, location, length));
}

// A text block is a 4 byte length and that many bytes, in which 0x1B starts a code. Plain
// stretches between codes are converted from Mac Roman and appended before the code acts, so that
// runs begin and end at the right character. An empty block gives an empty text, not null. The
// picture number is shared by the caller across texts and goes on counting.
Ref<AttributedString> getTextFromDataAt(
    const BigEndianReader& file, qint64 offset, const QStringList& fontList, std::uint32_t& pictureNumber, QString* error)
{
    const auto length = file.u32At(offset);
    const auto bytes = length ? file.bytesAt(offset + 4, *length) : std::nullopt;
    if (!bytes) {
        fail(error,
            length ? QStringLiteral("The text block at offset %1 claims %2 bytes, more than the file holds.").arg(offset).arg(*length)
                   : QStringLiteral("A text block at offset %1 lies outside the file.").arg(offset));
        return nullptr;
    }
    // A reader over the block alone, so a code cut off at the end of the block cannot take its
    // operands from the data behind it.
    const BigEndianReader block(*bytes);
    TextBlockReader reader(fontList);
    // The first byte not yet appended. It is set behind each code once that is handled, so code
    // bytes do not end up in the text.
    qint64 plainStart = 0;
    qint64 position = 0;
    auto broken = [&](const char* what) {
        fail(error, QStringLiteral("The text block at offset %1 holds a %2 that reaches past its end.").arg(offset).arg(QLatin1String(what)));
        return nullptr;
    };
    while (position < block.size()) {
        if (*block.u8At(position) != 0x1B) {
            ++position;
            continue;
        }
        reader.appendPlain(classicImportMacRomanString(*block.bytesAt(plainStart, position - plainStart)));
        const qint64 escape = position;
        const auto code = block.u8At(escape + 1);
        if (!code) { // an escape as the last byte
            // Drops the lone escape: with plainStart at the end, nothing is left to append after
            // the loop.
            position = plainStart = block.size();
            break;
        }
        // Most codes are just these two bytes; codes with operands move the position on
        // themselves.
        position = escape + 2;
        switch (*code) {
        case 0x09:
            reader.appendPlain(QStringLiteral("\t"));
            break;
        case 0x0D:
            reader.appendPlain(QStringLiteral("\n"));
            break;
        case 0x30: {
            const auto number = block.u16At(position);
            // The code has four operand bytes, of which only the first two, the font number, are
            // used. The size code has the same layout.
            if (!block.contains(position, 4))
                return broken("font code");
            reader.startFont(*number);
            position += 4;
            break;
        }
        case 0x2D:
            reader.endFont();
            break;
        case 0x31: {
            const auto size = block.u16At(position);
            if (!block.contains(position, 4))
                return broken("size code");
            reader.startSize(*size);
            position += 4;
            break;
        }
        case 0x2E:
            reader.end(SizeRun);
            break;
        case 0x42:
            reader.start(BoldRun);
            break;
        case 0x62:
            reader.end(BoldRun);
            break;
        case 0x49:
            reader.start(ItalicRun);
            break;
        case 0x69:
            reader.end(ItalicRun);
            break;
        case 0x55:
            reader.start(UnderlineRun);
            break;
        case 0x75:
            reader.end(UnderlineRun);
            break;
        case 0x4F:
            reader.start(OutlineRun);
            break;
        case 0x6F:
            reader.end(OutlineRun);
            break;
        case 0x53:
            reader.start(ShadowRun);
            break;
        case 0x73:
            reader.end(ShadowRun);
            break;
        case 0x41:
            // Closes a subscript first, so the two ranges do not overlap on the shared attribute.
            reader.end(SubscriptRun);
            reader.start(SuperscriptRun);
            break;
        case 0x4C:
            reader.end(SuperscriptRun);
            reader.start(SubscriptRun);
            break;
        case 0x61:
            reader.end(SuperscriptRun);
            reader.end(SubscriptRun);
            break;
        case 0x38: {
            // Twelve operand bytes, with red, green and blue as 16 bit words at 2, 4 and 6; the
            // others are skipped.
            if (!block.contains(position, 12))
                return broken("colour code");
            reader.startColor(calibratedColor(*block.u16At(position + 2), *block.u16At(position + 4), *block.u16At(position + 6)));
            position += 12;
            break;
        }
        case 0x2F:
            reader.end(ColorRun);
            break;
        case 0xF9: {
            const auto recordLength = block.u32At(escape + 2);
            // The length counts from the escape byte. At least 22 bytes are needed for the 16
            // before the picture data and the 6 after it: a record of 122 bytes holds 100 bytes of
            // picture.
            if (!recordLength || *recordLength < 22 || !block.contains(escape, *recordLength))
                return broken("picture");
            const std::uint16_t top = *block.u16At(escape + 8), left = *block.u16At(escape + 10);
            const std::uint16_t bottom = *block.u16At(escape + 12), right = *block.u16At(escape + 14);
            // Coordinates are signed but read as unsigned; the cast of the difference puts this
            // right. A left of -10 reads as 65526, and with a right of 90 the width is still 100.
            const ClassicPictureFrame frame {std::int16_t(right - left), std::int16_t(bottom - top)};
            // The number advances even when no attachment can be made. The text then goes on
            // behind the record without a picture.
            if (const Ref<AttributedString> picture
                = classicImportPictureAttachment(*block.bytesAt(escape + 16, *recordLength - 22), ++pictureNumber, frame))
                reader.text->appendAttributedString(*picture);
            position = escape + *recordLength;
            break;
        }
        case 0xB9: {
            const auto recordLength = block.u16At(escape + 2);
            const auto fieldCode = block.u32At(escape + 4);
            // This length also counts from the escape byte; 8 is the least that includes the field
            // code, and it makes sure that the position moves forward.
            if (!recordLength || !fieldCode || *recordLength < 8 || !block.contains(escape, *recordLength))
                return broken("page field");
            reader.appendPlain(fieldText(*fieldCode));
            position = escape + *recordLength;
            break;
        }
        // An unknown code loses its two bytes, and reading goes on with the byte after them.
        default:
            break;
        }
        plainStart = position;
    }
    if (plainStart < block.size())
        reader.appendPlain(classicImportMacRomanString(*block.bytesAt(plainStart, block.size() - plainStart)));
    reader.finish();
    return reader.text;
}

// ---------------------------------------------------------------------------------------------
// Rules

namespace {

// The first eight bytes of a 16 byte rule record; operands are read from its position at offset 8
// and beyond. The words from and to are the levels the rule covers.
struct RuleRecord {
    std::uint16_t flags, from, to, code;
    qint64 at; // of the record in the file
};

// Turns single records into rules and appends them to the four arrays of the caller. Longer
// operands, such as names, tab lists and labels, are offsets from the string area. It keeps a
// reference to the file reader, which must outlive it.
class RuleBlockReader {
public:
    RuleBlockReader(const BigEndianReader& file, qint64 stringArea, const Ref<Array>& item, const Ref<Array>& text,
        const Ref<Array>& comment, const Ref<Array>& label)
        : _file(file)
        , _stringArea(stringArea)
        , _item(item)
        , _text(text)
        , _comment(comment)
        , _label(label)
    {
    }

    bool read(const RuleRecord& record, QString* error);

private:
    Ref<Dictionary> rule(const RuleRecord& record, const QString& format, const Value& value) const
    {
        return Dictionary::create({{RuleLevelFrom, int(record.from)}, {RuleLevelTo, int(record.to)},
            {RuleFormat, format}, {RuleValue, value}});
    }
    // Flag 0x01 sends a rule to the topic text and 0x02 to the comment. Both may be set, and with
    // neither the rule is dropped.
    void toText(const RuleRecord& record, const Ref<Dictionary>& made)
    {
        if (record.flags & 0x01)
            _text->addObject(made);
        if (record.flags & 0x02)
            _comment->addObject(made);
    }
    // Dereferences without a test, relying on getRulesFromDataAt having checked that the 16 bytes
    // of each record lie in the file. The operand must therefore end within the record.
    std::uint16_t operand16(const RuleRecord& record, int at) const { return *_file.u16At(record.at + at); }
    std::uint32_t operand32(const RuleRecord& record, int at) const { return *_file.u32At(record.at + at); }
    std::optional<Ref<Array>> tabStops(qint64 block, std::uint16_t flags) const;
    bool readLabel(const RuleRecord& record, QString* error);

    const BigEndianReader& _file;
    qint64 _stringArea;
    Ref<Array> _item, _text, _comment, _label;
};

// Reads one of two layouts, chosen by flag 0x0010: a counted list of stops, or a single word that
// describes evenly spaced or page-wide stops. An empty optional means that the block leads outside
// the file.
std::optional<Ref<Array>> RuleBlockReader::tabStops(qint64 block, std::uint16_t flags) const
{
    Ref<Array> tabs = Array::create();
    if (flags & 0x0010) {
        const auto count = _file.u16At(block);
        if (!count || !_file.contains(block + 4, qint64(*count) * 4))
            return std::nullopt;
        for (int i = 0; i < *count; ++i) {
            // Entries follow the count and two skipped bytes. Each has four bytes: a position in
            // twips without its top bit, then the kind at 2.
            const qint64 entry = block + 4 + 4 * qint64(i);
            tabs->addObject(TextTab::create(
                tabTypeOfAlignment(*_file.u8At(entry + 2)), twipsToPoints(*_file.u16At(entry) & 0x7FFF)));
        }
        return tabs;
    }
    const auto interval = _file.u16At(block + 2);
    if (!interval)
        return std::nullopt;
    // With the top bit set the stops are the centre and the right edge of the printable width, the
    // latter one point inside it.
    if (*interval & 0x8000) {
        tabs->addObject(TextTab::create(TextTabType::Center, kMorePrintableWidth / 2));
        tabs->addObject(TextTab::create(TextTabType::Right, kMorePrintableWidth - 1.0));
    } else {
        // Thirteen left stops at multiples of the interval, which is taken as it stands and not as
        // twips: 36 gives 0, 36, 72 and so on to 432.
        for (int i = 0; i <= 12; ++i)
            tabs->addObject(TextTab::create(TextTabType::Left, double(i) * (*interval & 0x7FFF)));
    }
    return tabs;
}

// Chooses by the record's code how to read the operands and which array gets the rule. Unknown
// codes are passed over and count as success; false means an operand leads outside the file.
bool RuleBlockReader::read(const RuleRecord& record, QString* error)
{
    switch (record.code) {
    case 0x0301: {
        const auto name = getFontNameFromDataAt(_file, _stringArea + operand32(record, 10));
        if (!name)
            return fail(error, QStringLiteral("A font rule names a font outside the file."));
        // The size of 12 serves only to get a font object, since the rule takes just the family
        // name. A font that cannot be found is replaced by the user font.
        Ref<Font> font = Font::fontWithName(*name, 12.0);
        if (!font)
            font = Font::userFontOfSize(12.0);
        toText(record, rule(record, FormatFontFamilyName, font->familyName()));
        break;
    }
    case 0x0402:
        toText(record, rule(record, FormatFontSize, double(operand16(record, 8))));
        break;
    case 0x0603: {
        Ref<Dictionary> made;
        // Each record sets one style. The first three are font styles and the next three are text
        // attributes; an unknown value leaves no rule.
        switch (operand16(record, 8)) {
        case 0:
            made = rule(record, FormatFontStyle, unsigned(0x1000004));
            break;
        case 1:
            made = rule(record, FormatFontStyle, unsigned(2));
            break;
        case 2:
            made = rule(record, FormatFontStyle, unsigned(1));
            break;
        case 3:
            made = rule(record, FormatTextStyle, Dictionary::create({{UnderlineStyleAttributeName, int(UnderlineStyleSingle)}}));
            break;
        case 4:
            made = rule(record, FormatTextStyle, Dictionary::create({{StrokeWidthAttributeName, 3.0}}));
            break;
        case 5:
            made = rule(record, FormatTextStyle,
                Dictionary::create({{ShadowAttributeName, Shadow::create(QSizeF(2.0, -2.0), 0, nullptr)}}));
            break;
        default:
            break;
        }
        if (made)
            toText(record, made);
        break;
    }
    case 0x0804:
        toText(record, rule(record, FormatTextColor, calibratedColor(operand16(record, 8), operand16(record, 10), operand16(record, 12))));
        break;
    case 0x0A05: {
        const std::uint16_t spacing = operand16(record, 8);
        // 4096 stands for single spacing and becomes 0.0, as does anything below it. 6144 gives
        // 1.5 and 8192 gives 2.0.
        toText(record, rule(record, FormatLineHeight, spacing <= 4096 ? 0.0 : spacing / 4096.0));
        break;
    }
    case 0x0C0F: {
        Ref<Dictionary> made = rule(record, FormatTextIndent, twipsToPoints(operand16(record, 8)));
        made->setObject(2, RuleUnit);
        toText(record, made);
        break;
    }
    case 0x0F07: {
        const auto tabs = tabStops(_stringArea + operand32(record, 10), operand16(record, 14));
        if (!tabs)
            return fail(error, QStringLiteral("A tab rule points outside the file."));
        toText(record, rule(record, FormatTabStops, *tabs));
        break;
    }
    case 0x1006: {
        // Values 1 and 2 change places: the file has centre as 1 and right as 2, as the table in
        // getTabStopsFromDataAt shows, while the rules number them the other way round.
        static const int alignments[] = {0, 2, 1, 3};
        const std::uint16_t alignment = operand16(record, 8);
        // Values above 3 have no meaning; left is what the paragraph reader takes for them.
        toText(record, rule(record, FormatTextAlign, alignment <= 3 ? alignments[alignment] : 0));
        break;
    }
    case 0x1208: {
        const std::uint16_t before = operand16(record, 8), after = operand16(record, 10);
        // 4096 units are 16 points. The top margin keeps fractions and the bottom one is rounded
        // up: 2100 gives 8.2 above but 9 below. Zero adds no rule. These rules go to the item
        // whatever the record's flags say.
        if (before) {
            Ref<Dictionary> made = rule(record, FormatMarginTop, before * 16.0 / 4096.0);
            made->setObject(2, RuleUnit);
            _item->addObject(made);
        }
        if (after) {
            Ref<Dictionary> made = rule(record, FormatMarginBottom, std::ceil(after * 16.0 / 4096.0));
            made->setObject(2, RuleUnit);
            _item->addObject(made);
        }
        break;
    }
    case 0x1409:
    case 0x160A: {
        const std::uint16_t margin = operand16(record, 8);
        // The top bit is a sign flag, not part of the amount: it is masked off for the points and
        // expressed through the origin instead. An amount of 730 twips is 36.5 points, rounded up
        // to 37.
        const bool negative = margin & 0x8000;
        const double points = std::ceil(twipsToPoints(margin & 0x7FFF));
        const QString format = record.code == 0x1409 ? FormatMarginLeft : FormatMarginRight;
        // Text and comment margins both become item rules, one for each flag that is set, because
        // their origins can differ.
        for (const int flag : {0x01, 0x02}) {
            if (!(record.flags & flag))
                continue;
            Ref<Dictionary> made = rule(record, format, points);
            made->setObject(2, RuleUnit);
            // The comment's left margin counts from the text; everything else from the handle.
            const int origin = negative ? -1 : (record.code == 0x1409 && flag == 0x02 ? 2 : 0);
            made->setObject(origin, RuleOrigin);
            _item->addObject(made);
        }
        break;
    }
    case 0x190B:
        return readLabel(record, error);
    case 0x1A0C:
    case 0x1C0D:
    case 0x1E0E: {
        const QString format = record.code == 0x1A0C ? FormatPageBreakBefore
            : record.code == 0x1C0D                  ? QStringLiteral("keep-lines-together")
                                                     : QStringLiteral("keep-outline-together");
        // The operand is a single byte, and only the value 1 turns the property on.
        _item->addObject(rule(record, format, *_file.u8At(record.at + 8) == 1));
        break;
    }
    default:
        break;
    }
    return true;
}

// Types 0 to 5 map straight to a list style. Any other type points to a label block: 20 fixed
// bytes, an optional font name, then the label's text. The parts are variable in length, so the
// name has to be passed before the text can be found.
bool RuleBlockReader::readLabel(const RuleRecord& record, QString* error)
{
    const std::uint16_t type = operand16(record, 8);
    static const int listStyles[] = {0, 8, 1, 3, 2, 10};
    if (type <= 5) {
        _label->addObject(rule(record, FormatListStyleType, listStyles[type]));
        return true;
    }
    const qint64 block = _stringArea + operand32(record, 10);
    if (!_file.contains(block, 20))
        return fail(error, QStringLiteral("A label rule points outside the file."));
    const std::uint16_t fontPresence = *_file.u16At(block), size = *_file.u16At(block + 2);
    const std::uint16_t style = *_file.u16At(block + 4), alignment = *_file.u16At(block + 14), kind = *_file.u16At(block + 18);
    qint64 textAt = block + 20;
    // 0xFFFF means that the label sets no font, and no name is stored then; the label's text
    // follows the fixed part directly. The size uses the same mark.
    if (fontPresence != 0xFFFF) {
        const auto name = getFontNameFromDataAt(_file, textAt);
        if (!name)
            return fail(error, QStringLiteral("A label's font name lies outside the file."));
        _label->addObject(rule(record, FormatFontFamily, *name));
        // Steps over the length byte and the name. The length byte is known to exist because the
        // name was just read through it.
        textAt += 1 + *_file.u8At(textAt);
    }
    if (size != 0xFFFF)
        _label->addObject(rule(record, FormatFontSize, double(size)));
    if (style & 0xFF00) {
        // The two bits add up, so a label with both gets 3.
        const unsigned fontStyle = (style & 0x0100 ? 2 : 0) + (style & 0x0200 ? 1 : 0);
        if (fontStyle)
            _label->addObject(rule(record, FormatFontStyle, fontStyle));
        Ref<Dictionary> effects = Dictionary::create();
        if (style & 0x0400)
            effects->setObject(int(UnderlineStyleSingle), UnderlineStyleAttributeName);
        if (style & 0x0800)
            effects->setObject(3.0, StrokeWidthAttributeName);
        if (style & 0x1000)
            effects->setObject(Shadow::create(QSizeF(2.0, -2.0), 0, nullptr), ShadowAttributeName);
        // An empty set of effects adds no rule.
        if (!effects->isEmpty())
            _label->addObject(rule(record, FormatTextStyle, effects));
    }
    if (style & 0x0002)
        _label->addObject(rule(record, FormatTextColor,
            calibratedColor(*_file.u16At(block + 6), *_file.u16At(block + 8), *_file.u16At(block + 10))));
    _label->addObject(rule(record, FormatTextAlign, alignment & 0x0001 ? 0 : 1));

    // Kinds up to 4 have a list style of their own and need no text; other kinds are described by
    // the label's text.
    switch (kind) {
    case 0:
    case 1:
        _label->addObject(rule(record, FormatListStyleType, 8));
        return true;
    case 2:
        _label->addObject(rule(record, FormatListStyleType, 1));
        return true;
    case 3:
        _label->addObject(rule(record, FormatListStyleType, 3));
        return true;
    case 4:
        _label->addObject(rule(record, FormatListStyleType, 2));
        return true;
    default:
        break;
    }
    // Despite its name this reads any string stored with a length byte, here the label's text.
    const auto text = getFontNameFromDataAt(_file, textAt);
    if (!text)
        return fail(error, QStringLiteral("A label's text lies outside the file."));
    // The number codes: 0x06 to 0x0A, each a style of numeral.
    auto styleOfCode = [](char16_t c) -> int {
        // 0 means that the character is no number code, which the two searches below use as their
        // test.
        switch (c) {
        case 0x06:
            return 2;
        case 0x07:
            return 3;
        case 0x08:
            return 4;
        case 0x09:
            return 5;
        case 0x0A:
            return 1;
        default:
            return 0;
        }
    };
    // Splits the text around its first group of number codes. For an opening bracket, the code
    // 0x06 and a closing bracket, the prefix and suffix are the brackets and the group has one
    // code.
    qsizetype first = 0;
    while (first < text->size() && !styleOfCode(text->at(first).unicode()))
        ++first;
    // Without a number code the text itself is the label, the same for each topic of the rule.
    if (first == text->size()) {
        Ref<Dictionary> own = rule(record, FormatListStyleType, -1);
        own->setObject(Dictionary::create({{QStringLiteral("style"), -2}, {QStringLiteral("string"), *text}}), RuleListStyle);
        _label->addObject(own);
        return true;
    }
    qsizetype last = first;
    while (last < text->size() && styleOfCode(text->at(last).unicode()))
        ++last;
    const QString prefix = text->left(first), suffix = text->mid(last);
    const qsizetype codes = last - first;
    // The number of levels covered, or 0 if the range is reversed, in which case no rule is made.
    const qsizetype levels = record.to >= record.from ? qsizetype(record.to) - record.from + 1 : 0;
    for (qsizetype j = 0; j < std::min(codes, levels); ++j) {
        Ref<Dictionary> made = rule(record, FormatListStyleType, -1);
        Ref<Dictionary> listStyle = Dictionary::create(
            {{QStringLiteral("digit"), 1}, {QStringLiteral("style"), styleOfCode(text->at(first + j).unicode())}});
        if (!prefix.isEmpty())
            listStyle->setObject(prefix, QStringLiteral("prefix"));
        if (!suffix.isEmpty())
            listStyle->setObject(suffix, QStringLiteral("suffix"));
        made->setObject(listStyle, RuleListStyle);
        // A single code keeps the record's whole range. Several codes get one level each: with
        // from 1 and to 3, two codes make rules for levels 2 and 3.
        if (codes > 1) {
            made->setObject(int(record.from + 1 + j), RuleLevelFrom);
            made->setObject(int(record.from + 1 + j), RuleLevelTo);
        }
        _label->addObject(made);
    }
    return true;
}

} // namespace

// A rule block is an 8 byte head with the count at 6, then 16 byte records, then the string area.
// On failure, rules made from earlier records stay in the arrays, so the caller should discard
// them.
bool getRulesFromDataAt(const BigEndianReader& file, qint64 offset, const Ref<Array>& itemRules,
    const Ref<Array>& textRules, const Ref<Array>& commentRules, const Ref<Array>& labelRules, QString* error)
{
    const auto count = file.u16At(offset + 6);
    if (!count || !file.contains(offset + 8, qint64(*count) * 16))
        return fail(error, QStringLiteral("The rule block at offset %1 reaches outside the file.").arg(offset));
    // The string area begins right after the records: for 3 records at offset 100 that is 100 + 8
    // + 48 = 156.
    RuleBlockReader reader(file, offset + 8 + 16 * qint64(*count), itemRules, textRules, commentRules, labelRules);
    for (int i = 0; i < *count; ++i) {
        const qint64 at = offset + 8 + 16 * qint64(i);
        const RuleRecord record {*file.u16At(at), *file.u16At(at + 2), *file.u16At(at + 4), *file.u16At(at + 6), at};
        // Records with this flag are skipped without looking at their code or operands.
        if (record.flags & 0x40)
            continue;
        if (!reader.read(record, error))
            return false;
    }
    return true;
}

// Returns a whole paragraph style, not just tab stops. The records have the layout of rule
// records, but they set the style directly, and tab entries follow them. Null means that the
// records or the tabs reach outside the file.
Ref<ParagraphStyle> getTabStopsFromDataAt(const BigEndianReader& file, qint64 offset, QString* error)
{
    const auto length = file.u32At(offset);
    const auto count = file.u16At(offset + 6);
    if (!length || !count || !file.contains(offset + 8, qint64(*count) * 16)) {
        fail(error, QStringLiteral("The paragraph format at offset %1 reaches outside the file.").arg(offset));
        return nullptr;
    }
    Ref<ParagraphStyle> style = ParagraphStyle::create();
    style->setHeadIndent(0);
    style->setTailIndent(0);
    style->setFirstLineHeadIndent(0);
    // Stays true unless a tab record says otherwise.
    bool centreStop = true;
    for (int i = 0; i + 1 < *count; ++i) {
        const qint64 at = offset + 8 + 16 * qint64(i);
        // These four bytes are the from and to levels together; only records with both at 0 apply
        // to the page texts.
        if (*file.u32At(at + 2) != 0)
            continue;
        const std::uint16_t operand = *file.u16At(at + 8);
        switch (*file.u16At(at + 6)) {
        case 0x0C0F:
            style->setFirstLineHeadIndent(std::ceil(twipsToPoints(operand)));
            break;
        case 0x0F07:
            centreStop = operand & 0x0002;
            break;
        case 0x1006: {
            static const TextAlignment alignments[]
                = {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right, TextAlignment::Justified};
            style->setAlignment(operand <= 3 ? alignments[operand] : TextAlignment::Left);
            break;
        }
        case 0x0A05:
            // Rounded up to whole units: 6000 / 4096 is 1.46 and becomes 2.
            style->setLineSpacing(std::ceil(operand / 4096.0));
            break;
        case 0x1208:
            style->setParagraphSpacingBefore(std::ceil(operand / 4096.0));
            style->setParagraphSpacing(std::ceil(*file.u16At(at + 10) / 4096.0));
            break;
        default:
            break;
        }
    }
    Ref<Array> tabs = Array::create();
    if (centreStop)
        tabs->addObject(TextTab::create(TextTabType::Center, kMorePrintableWidth / 2));
    // The right stop is added in any case, and the stops listed in the block come after it.
    tabs->addObject(TextTab::create(TextTabType::Right, kMorePrintableWidth - 1.0));
    const qint64 records = 16 * qint64(*count);
    // The number of tabs is not stored but follows from the block's length, which does not count
    // its own four bytes. Two records and a length of 52 leave 52 - 32 - 8 = 12 bytes, so 3 tabs.
    // A length too small for any tab gives 0.
    const qint64 tabCount = *length > records + 8 ? (*length - records - 8) / 4 : 0;
    const qint64 tabsAt = offset + 12 + records;
    if (!file.contains(tabsAt, tabCount * 4)) {
        fail(error, QStringLiteral("The tab stops of the paragraph format at offset %1 reach outside the file.").arg(offset));
        return nullptr;
    }
    for (qint64 i = 0; i < tabCount; ++i) {
        const qint64 at = tabsAt + 4 * i;
        // The same 4 byte entry as in a rule's tab list; dividing by 20 turns twips into points.
        tabs->addObject(TextTab::create(tabTypeOfAlignment(*file.u8At(at + 2)), (*file.u16At(at) & 0x7FFF) / 20.0));
    }
    style->setTabStops(tabs);
    return style;
}

// Reads a length byte and that many Mac Roman characters. An empty optional means that the length
// or the characters lie outside the file.
std::optional<QString> getFontNameFromDataAt(const BigEndianReader& file, qint64 offset)
{
    const auto length = file.u8At(offset);
    const auto bytes = length ? file.bytesAt(offset + 1, *length) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    return classicImportMacRomanString(*bytes);
}

// The order of the result matters: font codes in the texts refer to a font by its position here,
// counted from 1.
std::optional<QStringList> getFontListFromDataWithSize(
    const BigEndianReader& file, qint64 offset, qint64 length, const Ref<Dictionary>& fontTable)
{
    if (!file.contains(offset, length))
        return std::nullopt;
    const BigEndianReader list(*file.bytesAt(offset, length));
    QStringList names;
    qint64 position = 0;
    // An entry needs at least three bytes, a length and a number, so up to two bytes left at the
    // end are ignored.
    while (position < length - 2) {
        const auto nameLength = list.u8At(position);
        const auto number = nameLength ? list.u16At(position + 1 + *nameLength) : std::nullopt;
        if (!number)
            return std::nullopt;
        // The stored name is only stepped over; the name used comes from the signed font number
        // and the font table.
        names.append(fontNameForFontFamily(qint16(*number), fontTable));
        // The first entry has one extra byte after its number. With a six letter name it takes 1 +
        // 6 + 2 + 1 = 10 bytes, where a later one would take 9.
        position += 1 + *nameLength + 2 + (names.size() == 1 ? 1 : 0);
    }
    return names;
}

} // namespace ziv
