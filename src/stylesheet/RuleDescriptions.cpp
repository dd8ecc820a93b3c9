/*
 * Renders one stylesheet rule as a row for display: a record with a format name, a value text and
 * a row colour. formattedDictionaryForRule builds the record and leaves the value to
 * valueDescription, which compares the rule's format string with the known formats and hands the
 * value to the matching helper. Numbers, units, coded names and tab stops come back as plain
 * strings, while colours, labels, borders and field types come back as attributed strings, partly
 * made of small painted images. Nothing is kept between calls apart from constant name tables, so
 * the same rule is rendered afresh each time.
 */
#include "stylesheet/RuleDescriptions.h"

#include "model/ModelDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/services/StringTables.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Drawing.h"
#include "toolbox/Numbers.h"
#include "toolbox/Strings.h"
#include "stylesheet/StylesheetInternal.h"
#include "model/ModelKeys.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace ziv {

namespace {

const QString KeyFormat = QStringLiteral("format");
// Serves twice: as the record's key for the row colour, and in colourLabel as the key of the
// colour inside a label entry. Changing its text would break the label lookup as well.
const QString KeyColor = QStringLiteral("color");

// The English text passed in is itself the lookup key in the EditorStrings table, so rewording a
// literal below also cuts it off from its translation.
QString tr(const QString& key)
{
    return localizedString(EditorStrings, key);
}

// The C library's rounding (halves to even for exact binary halves), as the rule lists have
// always shown numbers.
QString formatNumber(const char* format, double number)
{
    // snprintf cuts the text at 63 characters, so a huge number is shortened and cannot overrun
    // the buffer. The format must hold exactly one conversion, for a double.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, number);
    return QString::fromLatin1(buffer);
}

// "%.0f" for a whole number, "%.1f" otherwise.
QString numberText(double number)
{
    // The test looks at the number before rounding: 12 gives "12" and 12.34 gives "12.3", but 2.96
    // gives "3.0", as it is not whole.
    return formatNumber(std::fmod(number, 1.0) == 0 ? "%.0f" : "%.1f", number);
}

QString unitName(int unit)
{
    switch (unit) {
    case 0:
        return tr(QStringLiteral("inch"));
    case 1:
        return tr(QStringLiteral("cm"));
    case 3:
        return tr(QStringLiteral("pica"));
    // Code 2 and any unknown code read as points.
    default:
        return tr(QStringLiteral("point"));
    }
}

// The name of a coded value, or the empty string when the code has none.
QString nameOfCode(const QString& format, const Value& value)
{
    struct Name {
        std::int64_t code;
        const char* name;
    };
    static const Name listStyles[] = {{-1000, "handle"}, {0, "none"}, {1, "harvard"}, {2, "legal"},
        {3, "decimal"}, {4, "upper-roman"}, {5, "lower-roman"}, {6, "upper-alpha"}, {7, "lower-alpha"},
        {8, "leader-characters"}, {9, "diamond"}, {10, "disc"}, {11, "square"}, {-1, "custom"}};
    // The codes are bits that add up: bold 2 and italic 1 make 3, which has its own entry because
    // the lookup compares whole codes.
    static const Name fontStyles[]
        = {{PlainFontStyle, "plain"}, {2, "bold"}, {1, "italic"}, {3, "bold & italic"}};
    static const Name weights[] = {{1, "Ultralight"}, {2, "Thin"}, {3, "Light"}, {4, "Book"}, {5, "Regular"},
        {6, "Medium"}, {7, "Demi"}, {8, "Semi"}, {9, "Bold"}, {10, "Extra"}, {11, "HeavyBlack"},
        {12, "Ultra"}, {13, "Extrablack"}};
    static const Name alignments[]
        = {{0, "Align Left"}, {1, "Align Right"}, {2, "Center"}, {3, "Justify"}, {4, "Natural"}};
    // Generic because the tables differ in length, and so in type; the loop needs the real array
    // type to know where to stop.
    auto find = [](const auto& table, std::int64_t code) {
        for (const Name& entry : table)
            if (entry.code == code)
                return tr(QString::fromUtf8(entry.name));
        return QString();
    };
    if (format == FormatListStyleType)
        return find(listStyles, value.toInt());
    if (format == FormatFontStyle)
        return find(fontStyles, std::int64_t(value.toUInt64()));
    if (format == FormatFontWeight)
        return find(weights, value.toInt());
    // Any format not tested above is read as an alignment. valueDescription passes only four
    // formats here; a further coded format needs its own table and test before this line.
    return find(alignments, value.toInt());
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it must be filled before anything
    // is painted over it.
    image.fill(Qt::transparent);
    return image;
}

Ref<AttributedString> imageString(const QImage& image)
{
    Ref<AttributedString> text = AttributedString::create();
    appendImageToAttributedString(image, *text);
    return text;
}

Ref<AttributedString> colourSwatch(const Ref<Color>& color)
{
    QImage image = transparentImage(20, 10);
    {
        // The inner block ends the painter before the image is handed on; an image should not be
        // copied or read while a painter is still active on it.
        QPainter painter(&image);
        drawTileForColorInRect(painter, color, QRectF(0, 0, 20, 10), false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1));
        // A pen one pixel wide is centred on its path, so half coordinates make it cover whole
        // pixels. The black frame runs from 0.5 to 19.5, columns 0 and 19 of the 20; the white
        // one, from 1.5 to 18.5, lies just inside it.
        painter.drawRect(QRectF(1.5, 1.5, 17, 7));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRectF(0.5, 0.5, 19, 9));
    }
    Ref<AttributedString> text = imageString(image);
    text->addAttribute(BaselineOffsetAttributeName, Value(-1.0), {0, text->length()});
    return text;
}

Ref<AttributedString> colourLabel(int index, double fontSize)
{
    Ref<Array> labels = model_defaults::labelArray();
    Ref<Dictionary> entry = labels && index >= 0 && index < labels->count()
        ? labels->objectAtIndex(index).toDictionary()
        : nullptr;
    // An index outside the list (a label removed from the preferences) shows nothing.
    if (!entry)
        return AttributedString::create();
    QImage image = transparentImage(15, 10);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Ref<Color> color = entry->objectForKey(KeyColor).as<Color>();
        painter.setPen(Qt::NoPen);
        // A label entry without a colour gets an invisible dot, and its title is still shown.
        painter.setBrush(color ? color->toQColor() : QColor(Qt::transparent));
        // The dot ends at x = 9 in an image 15 wide, which leaves a gap of 6 before the title.
        painter.drawEllipse(QRectF(1, 1, 8, 8));
    }
    Ref<AttributedString> text = imageString(image);
    // Set before the title is appended, so that the lowered baseline covers the image alone and
    // the title stays on the normal line.
    text->addAttribute(BaselineOffsetAttributeName, Value(-1.0), {0, text->length()});
    Ref<Dictionary> attributes
        = Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(fontSize))}});
    text->appendAttributedString(
        *AttributedString::create(entry->stringForKey(QStringLiteral("label")), attributes));
    return text;
}

Ref<AttributedString> borderSample(const Ref<Dictionary>& border)
{
    QImage image = transparentImage(48, 12);
    {
        QPainter painter(&image);
        drawCheckerInRect(painter, QRectF(0, 0, 48, 12), 5, Color::colorWithCalibratedWhite(0.85, 1),
            Color::colorWithCalibratedWhite(0.8, 1));
        // The frame lies 4 pixels inside the left and right edges and 2 inside the top and bottom,
        // leaving room for lines drawn outside it.
        const QRectF frame(4, 2, 40, 8);
        // The background goes first, so that the lines are painted over it.
        drawBackgroundImageForLinesAroundRect(painter, frame, border, false);
        drawLinesAroundRect(painter, frame, border, false);
    }
    Ref<AttributedString> text = imageString(image);
    text->appendAttributedString(*attributedStringWithString(QStringLiteral(" ")));
    return text;
}

// What RuleProperties holds depends on the field type: a flag for "bool", a pattern string for
// "date" and a dictionary for "number" and "button". Any other type shows its translated name
// alone.
Ref<AttributedString> fieldTypeDescription(const Dictionary& rule)
{
    const QString type = rule.stringForKey(RuleValue);
    Ref<AttributedString> text = attributedStringWithString(tr(type));
    auto append
        = [&](const QString& string) { text->appendAttributedString(*attributedStringWithString(string)); };
    if (type == QStringLiteral("bool")) {
        const bool shows = rule.boolForKey(RuleProperties);
        const bool on = rule.boolForKey(RuleDefaultState);
        // The default state counts only when the checkbox is shown; a hidden one reads the same
        // whether it is on or off.
        const QString state = !shows ? tr(QStringLiteral("Hide Checkbox"))
            : on                     ? tr(QStringLiteral("Show Checkbox (On By Default)"))
                                     : tr(QStringLiteral("Show Checkbox"));
        append(QStringLiteral(" (") + state + QStringLiteral(")"));
    } else if (type == QStringLiteral("date")) {
        // The sample is the present moment in the rule's own pattern, so the text differs from one
        // call to the next.
        const QString now = stringWithCalendarFormat(
            QDateTime::currentDateTime(), rule.stringForKey(RuleProperties), QLocale());
        append(QStringLiteral(" (") + now + QStringLiteral(")"));
    } else if (type == QStringLiteral("number")) {
        const Ref<Dictionary> format = rule.dictionaryForKey(RuleProperties);
        // Keeps the attributes the format yields as well as its string. The samples are a positive
        // number, zero and a negative one, since a format may render each differently.
        auto number = [&](double value) {
            const FormattedText formatted = stringFromNumberForFormat(value, format, nullptr);
            text->appendAttributedString(*AttributedString::create(formatted.string, formatted.attributes));
        };
        const Ref<AttributedString> separator = AttributedString::create(QStringLiteral(" : "));
        append(QStringLiteral(" ("));
        number(3141.592653589793);
        text->appendAttributedString(*separator);
        number(0);
        text->appendAttributedString(*separator);
        number(-3141.592653589793);
        append(QStringLiteral(")"));
    } else if (type == QStringLiteral("button")) {
        const Ref<Dictionary> properties = rule.dictionaryForKey(RuleProperties);
        const Ref<Array> list = properties ? properties->arrayForKey(QStringLiteral("list")) : nullptr;
        const qsizetype count = list ? list->count() : 0;
        QString head = QStringLiteral(", ");
        if (properties && properties->boolForKey(QStringLiteral("allow multiple selection")))
            head += tr(QStringLiteral("Allow Multiple Selection")) + QStringLiteral(", ");
        // The translated text carries a "%d" mark, which QString::arg would not fill, hence the
        // replacement: with three entries "%d items" becomes "3 items". A missing list counts as
        // 0.
        head += QString(tr(QStringLiteral("%d items"))).replace(QStringLiteral("%d"), QString::number(count));
        append(head);
        if (count > 0) {
            append(QStringLiteral(" ("));
            for (qsizetype i = 0; i < count; ++i) {
                if (i > 0)
                    append(QStringLiteral(", "));
                const Value entry = list->objectAtIndex(i);
                // Attributed entries are appended with their own styling; the rest are turned into
                // plain text.
                if (auto attributed = entry.as<AttributedString>())
                    text->appendAttributedString(*attributed);
                else
                    append(entry.toString());
            }
            append(QStringLiteral(")"));
        }
    }
    return text;
}

QString tabStopsDescription(const Ref<Array>& tabs)
{
    QStringList parts;
    if (tabs)
        for (const Value& value : *tabs) {
            auto tab = value.as<TextTab>();
            // Elements that are not tab stops are skipped without leaving an empty part between
            // commas.
            if (!tab)
                continue;
            QString sign;
            switch (tab->tabStopType()) {
            case TextTabType::Right:
                sign = QStringLiteral("\u25C0");
                break;
            case TextTabType::Center:
                sign = QStringLiteral("\u25C6");
                break;
            case TextTabType::Decimal:
                sign = QStringLiteral("\u25CF");
                break;
            default:
                sign = QStringLiteral("\u25B6");
                break;
            }
            // A right tab at 72 gives the left-pointing triangle followed by "72.0 pt"; unlike
            // numberText, this keeps the decimal for whole numbers too.
            parts << sign + formatNumber("%.1f pt", tab->location());
        }
    return parts.join(QStringLiteral(", "));
}

// The first matching format decides, and the result is a string or an attributed string, so
// callers must accept both. A format that no test knows ends in an empty string.
Value valueDescription(const Dictionary& rule, double fontSize)
{
    const QString format = rule.stringForKey(RuleFormat);
    const Value value = rule.objectForKey(RuleValue);
    if (format == FormatFieldType)
        return Value(fieldTypeDescription(rule));
    if (format == FormatHandleHeight)
        return Value(formatNumber("%.1f pt", value.toDouble()));
    if (format == FormatBackgroundColor || format == FormatBackgroundColorDescendants
        || format == FormatBackgroundColorFamily || format == FormatBackgroundColorRow
        || format == FormatTextColor || format == FormatTextBackgroundColor)
        return Value(colourSwatch(value.as<Color>()));
    if (format == FormatColorLabel)
        return Value(colourLabel(value.toInt(), fontSize));
    if (format == FormatListStyleType || format == FormatFontStyle || format == FormatFontWeight
        || format == FormatTextAlign)
        return Value(nameOfCode(format, value));
    if (isBorderFormat(format))
        return Value(borderSample(value.toDictionary()));
    if (format == FormatBookmark || format == FormatPageBreakBefore)
        return Value(tr(value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No")));
    if (format == FormatCheckbox) {
        QString text = tr(value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No"));
        if (rule.boolForKey(RuleDefaultState))
            text += QStringLiteral("  (%1)").arg(tr(QStringLiteral("On by default")));
        return Value(text);
    }
    // Converts the stored value to the rule's unit before rounding it to text. The branches using
    // it take the unit name from the same RuleUnit, so number and name agree.
    const auto converted
        = [&] { return numberText(valueInMeasurementUnit(value.toFloat(), rule.integerForKey(RuleUnit))); };
    if (format == FormatMarginLeft || format == FormatMarginRight) {
        // Only the origin -1 reads as "Margin"; any other number reads as "Parent".
        const QString origin
            = tr(rule.integerForKey(RuleOrigin) == -1 ? QStringLiteral("Margin") : QStringLiteral("Parent"));
        return Value(
            QStringLiteral("%1 %2 (%3)").arg(converted(), unitName(rule.integerForKey(RuleUnit)), origin));
    }
    if (format == FormatMarginTop || format == FormatMarginBottom || format == FormatTextIndent)
        return Value(QStringLiteral("%1 %2").arg(converted(), unitName(rule.integerForKey(RuleUnit))));
    if (format == FormatFontFamily || format == FormatFontFamilyName) {
        // The size has no effect on the text, since only the font's display name is used. A font
        // that cannot be found gives an empty string.
        Ref<Font> font = getFontOfSize(value.toString(), 14);
        return Value(font ? font->displayName() : QString());
    }
    if (format == FormatFontSize)
        return Value(QStringLiteral("%1 %2").arg(numberText(value.toFloat()), tr(QStringLiteral("point"))));
    if (format == FormatLineHeight)
        return Value(QStringLiteral("%1 %2").arg(numberText(value.toFloat()), tr(QStringLiteral("line"))));
    if (format == FormatTabStops)
        return Value(tabStopsDescription(value.toArray()));
    if (format == FormatTextStyle)
        return Value(descriptionForTextAttributes(value.toDictionary()));
    if (format == FormatStyleTag)
        return Value(value.toString());
    // The priority comes first in brackets, so priority 2 starts the text with "[2] ". The
    // translated value is joined on afterwards, so a percent mark in it is not taken for a
    // placeholder.
    if (format == FormatSortChildren || format == FormatSortChildrenItem)
        return Value(QStringLiteral("[%1] ").arg(rule.integerForKey(RulePriority)) + tr(value.toString())
            + QStringLiteral(" (%1)").arg(tr(rule.stringForKey(RuleType))));
    if (format == FormatFilter || format == FormatNoChildren) {
        Ref<Dictionary> filter = value.toDictionary();
        const Value title = filter ? filter->objectForKey(QStringLiteral("title")) : Value();
        // Covers both a missing filter and one without a title. This fallback comes from the
        // GUIStrings table, not the one tr reads.
        if (title.isNil())
            return Value(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")));
        return Value(title.toString());
    }
    return Value(QString());
}

} // namespace

// A null rule still yields a record with all three keys: an empty format, an empty value and the
// colour of a rule that is not for an attribute.
Ref<Dictionary> formattedDictionaryForRule(const Ref<Dictionary>& rule, double fontSize)
{
    Ref<Dictionary> record = Dictionary::create();
    const QString format = rule ? rule->stringForKey(RuleFormat) : QString();
    // An empty format name is not looked up, so the string table never sees an empty key.
    record->setObject(Value(format.isEmpty() ? QString() : tr(format)), KeyFormat);
    record->setObject(rule ? valueDescription(*rule, fontSize) : Value(QString()), KeyValue);
    record->setObject(Value(isRuleForAttribute(rule) ? Color::colorWithCalibratedRed(1, 0.8, 1, 1)
                                                     : Color::colorWithCalibratedRed(0.8, 1, 1, 1)),
        KeyColor);
    return record;
}

} // namespace ziv
