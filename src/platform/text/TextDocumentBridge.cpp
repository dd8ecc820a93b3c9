/*
 * Converts attributed strings to Qt text documents and back, keeping attributes that Qt has no
 * place for. On the way in, the run's dictionary, the paragraph style and the characters that
 * ended the previous paragraph go into properties of the Qt formats, beside the look derived from
 * them. On the way back, that look is derived again from the stored object and compared with the
 * present format, and the differences count as edits. Both directions must therefore use the same
 * mapping functions and the same tab units.
 */
#include "platform/text/TextDocumentBridge.h"

#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/PointLayoutDevice.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cmath>
#include <map>
#include <vector>

namespace ziv {
// Held in format properties; compared by identity, as Qt only needs to tell formats apart.
struct StoredObject {
    Ref<Object> object;
    bool operator==(const StoredObject& o) const { return object.get() == o.object.get(); }
};
} // namespace ziv
// The macro specializes a Qt template, so it has to stand at global scope and before the first use
// of the type in a QVariant. That is why the namespace is closed and opened again around it.
Q_DECLARE_METATYPE(ziv::StoredObject)

namespace ziv {

namespace {

// Consecutive ids in the range Qt leaves to applications, so they do not collide with the
// properties Qt sets itself.
enum Property {
    AttributesProperty = QTextFormat::UserProperty + 0x5A10, // the run's dictionary
    ParagraphStyleProperty, // the block's paragraph style
    TerminatorProperty, // the characters that ended the previous paragraph, with their attributes
};

// The format holds a reference to the same object, not a copy, so whoever reads it back must copy
// before changing it.
QVariant stored(const Ref<Object>& o)
{
    return QVariant::fromValue(StoredObject {o});
}

// A text document keeps each distinct format once, finding it by a hash that is the same for
// every stored object: formats that differ only by equal objects of their own would each be kept
// and compared one by one, a cost that grows with the square of the paragraphs (a configurer
// holding the texts of 100,000 items). Equal frozen run attributes and equal paragraph
// terminators are therefore stored as one object; readers copy what they change.
class SharedStoredObjects {
public:
    QVariant operator()(const Ref<Object>& object)
    {
        // A null has nothing to compare with `isEqual`, so it is stored as it is and never
        // remembered.
        if (!object)
            return stored(object);
        // Identity is tested first, which spares the costlier `isEqual` when the same object comes
        // again.
        for (const Ref<Object>& known : _known)
            if (known.get() == object.get() || known->isEqual(*object))
                return stored(known);
        if (_known.size() < Limit)
            _known.push_back(object);
        return stored(object);
    }

private:
    // Bounds the search: a call makes at most 16 comparisons. With 20 distinct objects, the first
    // 16 are shared and the other four are stored as given.
    static constexpr size_t Limit = 16;
    std::vector<Ref<Object>> _known;
};

// Null when the property is missing: an absent property is an invalid QVariant, which cannot
// convert to a StoredObject.
template<class T> Ref<T> storedAs(const QTextFormat& format, int property)
{
    QVariant v = format.property(property);
    if (!v.canConvert<StoredObject>())
        return nullptr;
    return refCast<T>(v.value<StoredObject>().object);
}

// An invalid QColor stands for "no color", so callers test `isValid` before they use it.
QColor colorOf(const Value& v)
{
    auto c = v.as<Color>();
    return c ? c->toQColor() : QColor();
}

// The low byte decides whether there is a line at all and bits 8 to 11 choose its pattern. Other
// details of the style do not reach Qt and survive just in the stored dictionary.
QTextCharFormat::UnderlineStyle qtUnderline(int style)
{
    if ((style & 0xFF) == UnderlineStyleNone)
        return QTextCharFormat::NoUnderline;
    switch (style & 0x0F00) {
    case UnderlinePatternDot:
        return QTextCharFormat::DotLine;
    case UnderlinePatternDash:
        return QTextCharFormat::DashUnderline;
    case UnderlinePatternDashDot:
        return QTextCharFormat::DashDotLine;
    case UnderlinePatternDashDotDot:
        return QTextCharFormat::DashDotDotLine;
    default:
        return QTextCharFormat::SingleUnderline;
    }
}

// The 0 for no underline tells the caller to remove the attribute. Qt styles without a pattern of
// their own here, such as a wave, come back as a single line.
int underlineFromQt(QTextCharFormat::UnderlineStyle style)
{
    switch (style) {
    case QTextCharFormat::NoUnderline:
        return 0;
    case QTextCharFormat::DotLine:
        return UnderlineStyleSingle | UnderlinePatternDot;
    case QTextCharFormat::DashUnderline:
        return UnderlineStyleSingle | UnderlinePatternDash;
    case QTextCharFormat::DashDotLine:
        return UnderlineStyleSingle | UnderlinePatternDashDot;
    case QTextCharFormat::DashDotDotLine:
        return UnderlineStyleSingle | UnderlinePatternDashDotDot;
    default:
        return UnderlineStyleSingle;
    }
}

// Compares these five fields rather than whole fonts: QFont's own equality also covers underline,
// strikeout and letter spacing, which have attributes of their own and must not count as a font
// change.
bool sameFont(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && a.styleName() == b.styleName() && a.pointSizeF() == b.pointSizeF()
        && a.weight() == b.weight() && a.italic() == b.italic();
}

// A default QBrush has no style but still reports black, so the style is checked to tell "no
// brush" from a real black.
QColor brushColor(const QBrush& b)
{
    return b.style() == Qt::NoBrush ? QColor() : b.color();
}

void setOrRemove(Dictionary& d, const QString& key, const Value& v)
{
    if (v.isNil())
        d.removeObjectForKey(key);
    else
        d.setObject(v, key);
}

} // namespace

// The attributes of a Qt character format: the stored ones, with what an edit changed in Qt.
Ref<Dictionary> attributesFromCharFormat(const QTextCharFormat& format)
{
    Ref<Dictionary> storedAttributes = storedAs<Dictionary>(format, AttributesProperty);
    // A copy, because the stored dictionary may be shared by many runs and changing it would
    // change them all.
    auto d = storedAttributes ? storedAttributes->mutableCopy() : Dictionary::create();
    // The look the stored attributes give on their own. Whatever differs from it in `format` was
    // changed in Qt after the document was filled.
    QTextCharFormat expected
        = storedAttributes ? charFormatFromAttributes(*storedAttributes) : QTextCharFormat();
    // True for text with no stored dictionary, such as text Qt formatted itself: then everything
    // is read from the format rather than just the differences.
    const bool all = !storedAttributes;

    // Without stored attributes, a font is recorded when the format names a family or size;
    // otherwise Qt's default font would be written into text that never asked for one.
    if (all ? format.hasProperty(QTextFormat::FontFamilies) || format.hasProperty(QTextFormat::FontPointSize)
            : !sameFont(format.font(), expected.font()))
        d->setObject(Value(Font::fontWithQFont(format.font())), FontAttributeName);
    auto colorValue
        = [](const QColor& c) { return c.isValid() ? Value(Color::colorWithQColor(c)) : Value(); };
    // A run stroked without filling has a transparent foreground in Qt, but `expected` has it too,
    // so the real color in the dictionary is left alone.
    if (all || brushColor(format.foreground()) != brushColor(expected.foreground()))
        setOrRemove(*d, ForegroundColorAttributeName, colorValue(brushColor(format.foreground())));
    if (all || brushColor(format.background()) != brushColor(expected.background()))
        setOrRemove(*d, BackgroundColorAttributeName, colorValue(brushColor(format.background())));
    if (all || format.underlineStyle() != expected.underlineStyle()) {
        int u = underlineFromQt(format.underlineStyle());
        setOrRemove(*d, UnderlineStyleAttributeName, u ? Value(u) : Value());
    }
    if (all || format.underlineColor() != expected.underlineColor())
        setOrRemove(*d, UnderlineColorAttributeName, colorValue(format.underlineColor()));
    if (all || format.fontStrikeOut() != expected.fontStrikeOut())
        setOrRemove(*d, StrikethroughStyleAttributeName,
            format.fontStrikeOut() ? Value(int(UnderlineStyleSingle)) : Value());
    if (all || format.anchorHref() != expected.anchorHref())
        setOrRemove(
            *d, LinkAttributeName, format.anchorHref().isEmpty() ? Value() : Value(format.anchorHref()));
    // Qt knows just raised and lowered. A stored level of 2 looks the same as 1 and so stays 2
    // while unedited; a change made in Qt is stored as 1, -1 or no attribute.
    if (all || format.verticalAlignment() != expected.verticalAlignment()) {
        int level = format.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
            : format.verticalAlignment() == QTextCharFormat::AlignSubScript         ? -1
                                                                                    : 0;
        setOrRemove(*d, SuperscriptAttributeName, level ? Value(level) : Value());
    }
    if (all ? format.hasProperty(QTextFormat::FontLetterSpacing)
            : format.fontLetterSpacing() != expected.fontLetterSpacing())
        setOrRemove(*d, KernAttributeName,
            format.fontLetterSpacing() != 0 ? Value(double(format.fontLetterSpacing())) : Value());
    return d;
}

namespace {

// Qt's AlignLeading has the same value as AlignLeft, so the AlignAbsolute flag is what tells a
// fixed Left from Natural. `blockFormatFromParagraphStyle` sets the flag for that purpose as well.
TextAlignment alignmentFromQt(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return TextAlignment::Center;
    if (a & Qt::AlignJustify)
        return TextAlignment::Justified;
    if (a & Qt::AlignRight)
        return TextAlignment::Right;
    return (a & Qt::AlignAbsolute) ? TextAlignment::Left : TextAlignment::Natural;
}

// Qt lays a tab stop out at its position times the layout device's resolution over its own
// default one, so a document laid out in points holds its stops in Qt's units: a stop stored at
// 144 pt then lands 144 pt in, as in the outline's cells and on paper. Other documents (screen
// views that scale their texts themselves) hold the stored positions as they are.
double tabUnitsPerPointIn(const QTextDocument& document)
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The device is recognized by its address, which works because `pointLayoutDevice` returns the
    // same static image each time. With a Qt default of 96 dpi the factor is 96 / 72, so 144 pt is
    // held as 192.
    return layout && layout->paintDevice() == pointLayoutDevice() ? qtUnitsPerPoint() : 1.0;
}

// Back from the layout's units without the dust of the division (a stop set at 61 pt must not be
// stored at 61.00000000000001).
double positionInPoints(double position, double tabUnits)
{
    // With a factor of 1 the position passes through untouched; otherwise it is rounded to a
    // millionth of a point.
    return tabUnits == 1.0 ? position : std::round(position / tabUnits * 1e6) / 1e6;
}

} // namespace

// Gives a scratch document the paint device of the view's document, so both get the same tab units
// and blocks can pass between them with their stops unchanged. Call it before filling the scratch
// document, since the units are read at that time. A view without a device leaves the scratch
// document as it was.
void useLayoutDeviceOf(QTextDocument& scratch, const QTextDocument& view)
{
    if (QPaintDevice* device = view.documentLayout()->paintDevice())
        scratch.documentLayout()->setPaintDevice(device);
}

namespace {

// Covers the properties that `paragraphStyleFromBlock` can turn back into a style. Exact
// comparison of the doubles works because an untouched block and its reference come from the same
// calculation. A property added to one of the two functions belongs in the other too.
bool sameBlockLook(const QTextBlockFormat& a, const QTextBlockFormat& b)
{
    return a.alignment() == b.alignment() && a.leftMargin() == b.leftMargin()
        && a.rightMargin() == b.rightMargin() && a.textIndent() == b.textIndent()
        && a.topMargin() == b.topMargin() && a.bottomMargin() == b.bottomMargin()
        && a.lineHeight() == b.lineHeight() && a.lineHeightType() == b.lineHeightType()
        && a.tabPositions() == b.tabPositions();
}

// The paragraph style of a block: the stored one, with what an edit changed in Qt. Null for a
// block that never had one and was not formatted in Qt.
Ref<ParagraphStyle> paragraphStyleFromBlock(
    const QTextBlock& block, std::map<const QTextList*, Ref<TextList>>& lists, double tabUnits)
{
    const QTextBlockFormat format = block.blockFormat();
    Ref<ParagraphStyle> storedStyle = storedAs<ParagraphStyle>(format, ParagraphStyleProperty);
    const bool hasStored = format.hasProperty(ParagraphStyleProperty);
    Ref<ParagraphStyle> style = storedStyle;
    // For a block with no stored style this is a plain default format, so any formatting on the
    // block shows up as a difference.
    const QTextBlockFormat storedFormat = blockFormatFromParagraphStyle(storedStyle.get(), tabUnits);
    if (!sameBlockLook(format, storedFormat)) {
        // Starting from a copy of the stored style keeps what the block format cannot express,
        // such as table cells and lists.
        style = (storedStyle ? storedStyle : ParagraphStyle::defaultParagraphStyle())->mutableCopy();
        style->setAlignment(alignmentFromQt(format.alignment()));
        style->setHeadIndent(format.leftMargin());
        // Undoes the subtraction made on the way in: a left margin of 20 and a text indent of 10
        // give a first-line indent of 30.
        style->setFirstLineHeadIndent(format.leftMargin() + format.textIndent());
        style->setTailIndent(-format.rightMargin());
        style->setParagraphSpacingBefore(format.topMargin());
        style->setParagraphSpacing(format.bottomMargin());
        if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
            style->setLineHeightMultiple(format.lineHeight() / 100.0);
        else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
            style->setMinimumLineHeight(format.lineHeight());
        // The stops are rebuilt just when they changed themselves, so an edit to the alignment,
        // say, leaves the stored tab list as it was.
        if (format.tabPositions() != storedFormat.tabPositions()) {
            auto tabs = Array::create();
            for (const QTextOption::Tab& t : format.tabPositions()) {
                TextTabType type = t.type == QTextOption::RightTab ? TextTabType::Right
                    : t.type == QTextOption::CenterTab             ? TextTabType::Center
                    : t.type == QTextOption::DelimiterTab          ? TextTabType::Decimal
                                                                   : TextTabType::Left;
                tabs->addObject(TextTab::create(type, positionInPoints(t.position, tabUnits)));
            }
            style->setTabStops(tabs);
        }
    }
    // A list made in Qt that the stored style does not know of.
    if (QTextList* qlist = block.textList(); qlist && (!style || style->textLists().empty())) {
        // The blocks of one Qt list must receive the same TextList object, because identity is
        // what groups them. The map lasts for the whole conversion, and its entry is null the
        // first time a list is met.
        Ref<TextList>& list = lists[qlist];
        if (!list) {
            QString marker;
            switch (qlist->format().style()) {
            case QTextListFormat::ListCircle:
                marker = QStringLiteral("{circle}");
                break;
            case QTextListFormat::ListSquare:
                marker = QStringLiteral("{square}");
                break;
            case QTextListFormat::ListDecimal:
                marker = QStringLiteral("{decimal}.");
                break;
            case QTextListFormat::ListLowerAlpha:
                marker = QStringLiteral("{lower-alpha}.");
                break;
            case QTextListFormat::ListUpperAlpha:
                marker = QStringLiteral("{upper-alpha}.");
                break;
            case QTextListFormat::ListLowerRoman:
                marker = QStringLiteral("{lower-roman}.");
                break;
            case QTextListFormat::ListUpperRoman:
                marker = QStringLiteral("{upper-roman}.");
                break;
            // Takes in Qt's disc style as well as any style without a marker of its own here.
            default:
                marker = QStringLiteral("{disc}");
            }
            list = TextList::create(marker);
        }
        // Copied again even if `style` is already new, since it may still be the stored object,
        // which must not change.
        style = (style ? style : ParagraphStyle::defaultParagraphStyle())->mutableCopy();
        style->setTextLists({list});
    }
    // A style made here is frozen before it goes into a text; the stored one is passed on
    // untouched.
    if (style && style != storedStyle)
        style->setMutable(false);
    if (!style && !hasStored)
        return nullptr;
    return style;
}

QTextListFormat listFormatFor(const TextList& list, int depth)
{
    QTextListFormat f;
    const QString& marker = list.markerFormat();
    // For "({lower-roman})" the prefix is "(", the kind is "lower-roman" and the suffix is ")".
    // With missing or reversed braces the kind is empty and there is no prefix or suffix.
    qsizetype open = marker.indexOf(u'{'), close = marker.indexOf(u'}');
    QString kind = open >= 0 && close > open ? marker.mid(open + 1, close - open - 1) : QString();
    static const std::pair<const char*, QTextListFormat::Style> kinds[] = {
        {"disc", QTextListFormat::ListDisc},
        {"circle", QTextListFormat::ListCircle},
        {"square", QTextListFormat::ListSquare},
        {"decimal", QTextListFormat::ListDecimal},
        {"lower-alpha", QTextListFormat::ListLowerAlpha},
        {"upper-alpha", QTextListFormat::ListUpperAlpha},
        {"lower-latin", QTextListFormat::ListLowerAlpha},
        {"upper-latin", QTextListFormat::ListUpperAlpha},
        {"lower-roman", QTextListFormat::ListLowerRoman},
        {"upper-roman", QTextListFormat::ListUpperRoman},
    };
    // The fallback for a kind that the table does not name.
    f.setStyle(QTextListFormat::ListDisc);
    for (auto [name, style] : kinds)
        if (kind == QLatin1String(name))
            f.setStyle(style);
    if (open >= 0 && close > open) {
        f.setNumberPrefix(marker.left(open));
        f.setNumberSuffix(marker.mid(close + 1));
    }
    // The depth is the number of lists the paragraph is in, so a nested list is indented one step
    // more than the list around it.
    f.setIndent(depth);
    return f;
}

} // namespace

// Gives the Qt look of a run, setting just what the attributes ask for. `attributesFromCharFormat`
// uses the result as its reference, so a change to this mapping also changes what counts as an
// edit there.
QTextCharFormat charFormatFromAttributes(const Dictionary& attributes)
{
    QTextCharFormat f;
    // Must come first: FontPropertiesAll also writes underline, strikeout and letter spacing from
    // the font, and would overwrite the values set from the attributes below.
    if (auto font = attributes.objectForKey(FontAttributeName).as<Font>())
        f.setFont(font->toQFont(), QTextCharFormat::FontPropertiesAll);
    if (QColor c = colorOf(attributes.objectForKey(ForegroundColorAttributeName)); c.isValid())
        f.setForeground(c);
    if (QColor c = colorOf(attributes.objectForKey(BackgroundColorAttributeName)); c.isValid())
        f.setBackground(c);
    if (const Value& u = attributes.objectForKey(UnderlineStyleAttributeName); !u.isNil())
        f.setUnderlineStyle(qtUnderline(u.toInt()));
    if (QColor c = colorOf(attributes.objectForKey(UnderlineColorAttributeName)); c.isValid())
        f.setUnderlineColor(c);
    if (const Value& s = attributes.objectForKey(StrikethroughStyleAttributeName); !s.isNil())
        f.setFontStrikeOut(s.toInt() != 0);
    if (const Value& link = attributes.objectForKey(LinkAttributeName); !link.isNil()) {
        f.setAnchor(true);
        // A link that is not a string is given to Qt as its description. The original value stays
        // in the stored dictionary.
        f.setAnchorHref(link.isString() ? link.toString() : link.description());
    }
    // Just the sign matters here, as Qt has a single step up and a single step down.
    if (const Value& s = attributes.objectForKey(SuperscriptAttributeName); !s.isNil() && s.toInt() != 0)
        f.setVerticalAlignment(
            s.toInt() > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    if (const Value& k = attributes.objectForKey(KernAttributeName); !k.isNil()) {
        // Qt reads letter spacing as a percentage by default; without this, a kern of 2 would mean
        // 2 percent rather than a distance of 2.
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(k.toDouble());
    }
    const Value& strokeWidth = attributes.objectForKey(StrokeWidthAttributeName);
    if (!strokeWidth.isNil() && strokeWidth.toDouble() != 0) {
        auto font = attributes.objectForKey(FontAttributeName).as<Font>();
        // The stroke width is a percentage of the font size, with 12 assumed when the run has no
        // font. A width of 3 at 12 pt gives a pen 0.36 wide.
        double size = font ? font->pointSize() : 12;
        QColor c = colorOf(attributes.objectForKey(StrokeColorAttributeName));
        // A stroke without a color of its own takes the text color, and black if that is missing
        // too.
        if (!c.isValid())
            c = colorOf(attributes.objectForKey(ForegroundColorAttributeName));
        f.setTextOutline(
            QPen(c.isValid() ? c : QColor(Qt::black), std::abs(strokeWidth.toDouble()) * size / 100.0));
        // Has to follow the foreground set above, since it replaces it. A negative width keeps the
        // fill and draws the outline as well.
        if (strokeWidth.toDouble() > 0) // positive widths stroke without filling
            f.setForeground(Qt::transparent);
    }
    return f;
}

// Gives the Qt look of a paragraph. A null style yields a default format, which
// `paragraphStyleFromBlock` relies on as its reference for blocks without a style. `tabUnits` must
// match the document the format goes into.
QTextBlockFormat blockFormatFromParagraphStyle(const ParagraphStyle* style, double tabUnits)
{
    QTextBlockFormat f;
    if (!style)
        return f;
    switch (style->alignment()) {
    case TextAlignment::Left:
        // AlignAbsolute keeps Qt from mirroring the side in right-to-left text and marks this as
        // Left rather than Natural for the way back.
        f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case TextAlignment::Right:
        f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case TextAlignment::Center:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case TextAlignment::Justified:
        f.setAlignment(Qt::AlignJustify);
        break;
    case TextAlignment::Natural:
        f.setAlignment(Qt::AlignLeading);
        break;
    }
    f.setLeftMargin(style->headIndent());
    // Qt's text indent is relative to the left margin. A head indent of 20 with a first-line
    // indent of 0 gives -20, a hanging first line.
    f.setTextIndent(style->firstLineHeadIndent() - style->headIndent());
    f.setRightMargin(style->tailIndent() <= 0 ? -style->tailIndent() : 0);
    f.setTopMargin(style->paragraphSpacingBefore());
    f.setBottomMargin(style->paragraphSpacing());
    // One line height rule fits in a Qt block, so the multiple takes precedence and the minimum is
    // used just without it.
    if (style->lineHeightMultiple() > 0)
        f.setLineHeight(style->lineHeightMultiple() * 100, QTextBlockFormat::ProportionalHeight);
    else if (style->minimumLineHeight() > 0)
        f.setLineHeight(style->minimumLineHeight(), QTextBlockFormat::MinimumHeight);
    QList<QTextOption::Tab> tabs;
    if (style->tabStops())
        for (const Value& v : *style->tabStops())
            if (auto t = v.as<TextTab>()) {
                auto type = t->tabStopType() == TextTabType::Right ? QTextOption::RightTab
                    : t->tabStopType() == TextTabType::Center      ? QTextOption::CenterTab
                    : t->tabStopType() == TextTabType::Decimal     ? QTextOption::DelimiterTab
                                                                   : QTextOption::LeftTab;
                // Just a decimal tab gets a delimiter; the others carry a null character.
                tabs << QTextOption::Tab(t->location() * tabUnits, type,
                    t->tabStopType() == TextTabType::Decimal ? QChar(u'.') : QChar());
            }
    f.setTabPositions(tabs);
    // A natural direction is left unset, so Qt works it out from the text.
    if (style->baseWritingDirection() != WritingDirection::Natural)
        f.setLayoutDirection(style->baseWritingDirection() == WritingDirection::RightToLeft
                ? Qt::RightToLeft
                : Qt::LeftToRight);
    if (style->lineBreakMode() == LineBreakMode::ByClipping)
        f.setNonBreakableLines(true);
    return f;
}

// Serves layouts made without a document, and takes alignment and tabs from the block format so
// both routes agree. A QTextOption has no place for margins, spacing or line height, so those are
// not carried over.
QTextOption textOptionFromParagraphStyle(const ParagraphStyle* style)
{
    QTextOption option;
    QTextBlockFormat f = blockFormatFromParagraphStyle(style);
    option.setAlignment(f.alignment());
    option.setTabs(f.tabPositions());
    if (style && style->defaultTabInterval() > 0)
        option.setTabStopDistance(style->defaultTabInterval());
    // Clipping and the truncating modes all become NoWrap here; no text is shortened at this
    // point. A null style wraps like word wrapping, which may also break inside a word too long
    // for the line.
    if (style && style->lineBreakMode() == LineBreakMode::ByCharWrapping)
        option.setWrapMode(QTextOption::WrapAnywhere);
    else if (style && style->lineBreakMode() != LineBreakMode::ByWordWrapping)
        option.setWrapMode(QTextOption::NoWrap);
    else
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Gives one format for each attribute run in the range. Starts are counted from the start of the
// range, as the layout holds just that piece: for a range at 10, a run at 12 starts at 2.
QList<QTextLayout::FormatRange> textLayoutFormatRanges(const AttributedString& text, Range range)
{
    QList<QTextLayout::FormatRange> ranges;
    text.enumerateAttributes(range, [&](const Ref<Dictionary>& attributes, Range r, bool*) {
        ranges.append(
            {int(r.location - range.location), int(r.length), charFormatFromAttributes(*attributes)});
    });
    return ranges;
}

// Fills the document one paragraph at a time. Qt represents a paragraph break as a new block, not
// as characters, so the characters that ended a paragraph are held back and stored on the block
// after it. "a\r\nb" becomes the blocks "a" and "b", with "\r\n" kept on the second.
void setTextDocumentFromAttributedString(QTextDocument& document, const AttributedString& text)
{
    document.clear();
    const double tabUnits = tabUnitsPerPointIn(document);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const QString& s = text.string();
    std::map<const TextList*, QTextList*> lists;
    auto placeInLists = [&](const ParagraphStyle* style) {
        if (!style || style->textLists().empty())
            return;
        // A Qt block can be in one list at a time, so the innermost is used; the outer ones count
        // just towards the depth.
        const TextList* list = style->textLists().back().get();
        auto it = lists.find(list);
        if (it == lists.end())
            lists[list] = cursor.createList(listFormatFor(*list, int(style->textLists().size())));
        else
            it->second->add(cursor.block());
    };
    SharedStoredObjects shared;
    auto startParagraph = [&](bool first, Range paragraph, const Ref<AttributedString>& terminator) {
        // The style is taken from the first character of the paragraph. The empty paragraph at the
        // end has no character to ask, hence the length check.
        Ref<ParagraphStyle> style = paragraph.length > 0
            ? text.attributeAtIndex(ParagraphStyleAttributeName, paragraph.location).as<ParagraphStyle>()
            : nullptr;
        QTextBlockFormat format = blockFormatFromParagraphStyle(style.get(), tabUnits);
        if (paragraph.length > 0 && style)
            format.setProperty(ParagraphStyleProperty, stored(style));
        if (!first) {
            // The shared form matters most here, as nearly every block in a long text carries an
            // equal newline.
            format.setProperty(TerminatorProperty, shared(terminator));
            cursor.insertBlock(format, charFormatFromAttributes(*terminator->attributesAtIndex(0)));
        } else {
            // A cleared document already has one block, so the first paragraph takes that over;
            // inserting another would leave an empty line on top.
            cursor.setBlockFormat(format);
        }
        placeInLists(style.get());
    };

    qsizetype p = 0;
    Ref<AttributedString> terminator;
    bool first = true;
    // An empty text skips the loop and leaves the single empty block.
    while (p < s.size()) {
        Range paragraph = paragraphRangeForRange(s, {p, 0});
        qsizetype contentEnd = paragraph.end();
        // Steps back over the whole terminator, so both characters of "\r\n" are left out of the
        // block's text.
        while (contentEnd > paragraph.location
            && (s[contentEnd - 1] == u'\n' || s[contentEnd - 1] == u'\r'
                || s[contentEnd - 1] == QChar(0x2029)))
            --contentEnd;
        startParagraph(first, paragraph, terminator);
        first = false;
        text.enumerateAttributes({paragraph.location, contentEnd - paragraph.location},
            [&](const Ref<Dictionary>& attributes, Range r, bool*) {
                QTextCharFormat format = charFormatFromAttributes(*attributes);
                format.setProperty(AttributesProperty, attributes->isMutable() ? stored(attributes) : shared(attributes));
                cursor.insertText(s.mid(r.location, r.length), format);
            });
        terminator = text.attributedSubstringFromRange({contentEnd, paragraph.end() - contentEnd});
        p = paragraph.end();
    }
    // Text that ends in a terminator has an empty paragraph after it: "a\n" gives two blocks, and
    // the second keeps the "\n".
    if (terminator && terminator->length() > 0)
        startParagraph(false, {s.size(), 0}, terminator);
    cursor.endEditBlock();
}

// Rebuilds the text block by block, putting each stored terminator back in front of the block that
// carries it. The state of the previous block is kept along the way, because a terminator takes
// the style of the paragraph it ends, not of the one it is stored on.
Ref<AttributedString> attributedStringFromTextDocument(const QTextDocument& document)
{
    auto text = AttributedString::create();
    const double tabUnits = tabUnitsPerPointIn(document);
    std::map<const QTextList*, Ref<TextList>> lists;
    Ref<ParagraphStyle> previousStyle;
    bool previousStyleChanged = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Ref<ParagraphStyle> style = paragraphStyleFromBlock(block, lists, tabUnits);
        if (block != document.begin()) {
            // The characters that ended the previous paragraph belong to it.
            Ref<AttributedString> stored
                = storedAs<AttributedString>(block.blockFormat(), TerminatorProperty);
            // A block created by editing has no stored terminator and gets a newline. A stored one
            // is copied first, since several blocks may share it.
            Ref<AttributedString> terminator = stored && stored->length() > 0
                ? stored->mutableCopy()
                : AttributedString::create(QStringLiteral("\n"));
            // The terminator's style is rewritten when it is new or the paragraph it ends was
            // restyled; otherwise its attributes are returned as they were stored.
            if (!stored || previousStyleChanged) {
                if (previousStyle)
                    terminator->addAttribute(
                        ParagraphStyleAttributeName, Value(previousStyle), {0, terminator->length()});
                else
                    terminator->removeAttribute(ParagraphStyleAttributeName, {0, terminator->length()});
            }
            text->appendAttributedString(*terminator);
        }
        // Compared by identity: `paragraphStyleFromBlock` returns the stored object itself when
        // nothing changed. This must come after the terminator step above, which still needs the
        // value for the previous block.
        previousStyleChanged = style != storedAs<ParagraphStyle>(block.blockFormat(), ParagraphStyleProperty);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            Ref<Dictionary> d = attributesFromCharFormat(fragment.charFormat());
            // The block's style replaces whatever the run's dictionary held, so all runs of a
            // paragraph agree, even runs moved in from another paragraph.
            setOrRemove(*d, ParagraphStyleAttributeName, style ? Value(style) : Value());
            text->appendAttributedString(*AttributedString::create(fragment.text(), d));
        }
        previousStyle = style;
    }
    return text;
}

// Puts new attributes on text that is already in the document; no characters are inserted or
// removed. The caller must make sure that `text` matches the document from `location` on, position
// by position, because that is not checked.
void replaceAttributesInTextDocument(QTextDocument& document, qsizetype location, const AttributedString& text)
{
    const qsizetype length = text.length();
    const qsizetype end = location + length;
    // Qt counts a closing separator for the last block, so an empty document has a count of 1 and
    // room for 0 characters. A range that does not fit leaves the document untouched.
    if (location < 0 || end > std::max(0, document.characterCount() - 1))
        return;
    const double tabUnits = tabUnitsPerPointIn(document);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    SharedStoredObjects shared;
    // Each run keeps its exact attributes, as the document was filled.
    text.enumerateAttributes({0, length}, [&](const Ref<Dictionary>& attributes, Range run, bool*) {
        cursor.setPosition(int(location + run.location));
        cursor.setPosition(int(location + run.end()), QTextCursor::KeepAnchor);
        QTextCharFormat format = charFormatFromAttributes(*attributes);
        format.setProperty(AttributesProperty, attributes->isMutable() ? stored(attributes) : shared(attributes));
        // Sets rather than merges the format, so properties from the old attributes do not linger.
        cursor.setCharFormat(format);
    });
    // The first block may begin before `location`. The bound includes a block that begins exactly
    // at `end`, because the break before it is the last character of the text and is stored on
    // that block.
    for (QTextBlock block = document.findBlock(int(location)); block.isValid() && block.position() <= end;
         block = block.next()) {
        const qsizetype start = block.position();
        QTextBlockFormat format = block.blockFormat();
        bool changed = false;
        // A paragraph whose first character is in the text takes its style.
        if (start >= location && start < end) {
            const Ref<ParagraphStyle> style
                = text.attributeAtIndex(ParagraphStyleAttributeName, start - location).as<ParagraphStyle>();
            const Ref<ParagraphStyle> previous = storedAs<ParagraphStyle>(format, ParagraphStyleProperty);
            // An equal style leaves the block's format and stored style object as they are.
            if (!(style == previous || (style && previous && style->isEqual(*previous)))) {
                // Built from nothing rather than changed in place, so settings of the old style
                // that the new one lacks disappear.
                QTextBlockFormat fresh = blockFormatFromParagraphStyle(style.get(), tabUnits);
                if (style)
                    fresh.setProperty(ParagraphStyleProperty, stored(style));
                // Terminator and list membership belong to the block, not to the style.
                for (int property : {int(TerminatorProperty), int(QTextFormat::ObjectIndex)})
                    if (format.hasProperty(property))
                        fresh.setProperty(property, format.property(property));
                format = fresh;
                changed = true;
            }
        }
        // The character that ended the previous paragraph is kept with this block.
        if (start > location && start - 1 < end) {
            // The break before a block is at `start - 1` in the document. With `location` 10 and a
            // block starting at 15, that is index 4 of the text.
            format.setProperty(TerminatorProperty, shared(text.attributedSubstringFromRange({start - 1 - location, 1})));
            changed = true;
        }
        if (changed) {
            cursor.setPosition(int(start));
            cursor.setBlockFormat(format);
        }
    }
    cursor.endEditBlock();
}

} // namespace ziv
