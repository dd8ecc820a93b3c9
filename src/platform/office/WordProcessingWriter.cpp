/*
 * Turns an attributed string into the bytes of a word processing document: RTF for Doc, one XML
 * file for WordML, a zip package for Docx and Odt. Apart from Doc, the string is first cut into
 * plain Paragraph, RunProperties and Picture values and the document attributes into a Page, so
 * that the writers below see neither attributes nor text storage. The two Word formats share their
 * paragraph, run and section writers, told apart by a WordDialect; OpenDocument first gathers
 * named styles and then writes text that refers to them. Pictures are numbered while the text is
 * cut, and that number ties a place in the text to its file, its relationship and its manifest
 * entry.
 */
#include "platform/office/WordProcessingWriter.h"

#include "platform/office/ZipWriter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"

#include <QBuffer>
#include <QImage>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace ziv {

namespace {

// ---- What the three XML formats share: the text cut into paragraphs and runs ----

// A picture attachment as the documents carry it: PNG bytes and the size it shows at.
struct Picture {
    // Filled by encoding the decoded image again as PNG, whatever the attachment's own format was,
    // which is why the ".png" name and the "image/png" type hold for each picture.
    QByteArray png;
    // In points, not pixels: 600 pixels at 300 dpi are 144 points.
    QSizeF points;
    int number = 0; // 1, 2, ... in text order; the file is "image<number>.png"
    QString fileName() const { return QStringLiteral("image%1.png").arg(number); }
};

// The character formatting of one run, reduced to what the writers can express. Zero, false and an
// empty string mean "not set", and the writers then leave the element or property out instead of
// writing a default.
struct RunProperties {
    QString family;
    // In points; stays 0 when the run has no font, and a baseline offset in OpenDocument, being a
    // share of this size, is then not written.
    double size = 0;
    bool bold = false;
    bool italic = false;
    // The low byte holds the line style, higher bits hold flags such as UnderlineByWord, so
    // compare styles only after masking with 0xff. The strikethrough value is built the same way
    // and uses the same style constants.
    int underline = 0;
    int strikethrough = 0;
    bool shadow = false;
    // Only the sign matters to the writers: above zero is superscript, below zero subscript. When
    // it is set, baselineOffset is ignored.
    int superscript = 0;
    double baselineOffset = 0;
    QString color; // "RRGGBB", empty when the run has none
    QString background;
    // A run of one attachment character whose file is a picture: the picture instead of text.
    std::shared_ptr<const Picture> picture;
};

// A tab stop, its location in points from the same edge as the paragraph's indents, not from the
// head indent. Word takes that directly; odtParagraphStyle has to subtract the head indent.
struct Tab {
    TextTabType type;
    double location;
};

// One paragraph of the output, lengths in points. It may be only a piece of a paragraph of the
// text, since a page break cuts one in two. Indents are kept as the paragraph style gives them,
// the first line measured from the edge and not from the head indent; the writers form the
// difference.
struct Paragraph {
    // Empty when the text has no paragraph style here. Both this and Natural write no alignment,
    // leaving the choice to the reading program.
    std::optional<TextAlignment> alignment;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    double tailIndent = 0;
    double lineHeightMultiple = 0;
    double spacingBefore = 0;
    double spacingAfter = 0;
    std::vector<Tab> tabs;
    // In text order. A run has either text or a picture: for a picture the string is empty and the
    // second part's picture is set.
    std::vector<std::pair<QString, RunProperties>> runs;
    // The paragraph begins after a page break (U+000C) of the text.
    bool pageBreakBefore = false;
};

// Gives six upper-case hex digits without "#", which the OpenDocument and WordML background
// writers put in front themselves. A value that is no colour, or a colour with no RGB form, gives
// an empty string, and callers take that as "write no colour".
QString hexOfColor(const Value& value)
{
    const auto color = value.as<Color>();
    const Ref<Color> rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    if (!rgb)
        return {};
    // Cuts the fraction off and then clamps, so components outside 0 to 1 still give two digits:
    // 0.5 becomes 127 ("7F"), 1.2 becomes 306 and then 255 ("FF").
    auto byte = [](double component) { return std::clamp(int(component * 255.0), 0, 255); };
    return QString::asprintf(
        "%02X%02X%02X", byte(rgb->redComponent()), byte(rgb->greenComponent()), byte(rgb->blueComponent()));
}

// Reads the attributes of one run; the picture is left unset for paragraphsOf to fill in. Without
// a font the family stays empty and the size 0, so the run takes the reading program's default
// font.
RunProperties runPropertiesOf(const Dictionary& attributes)
{
    RunProperties run;
    if (const auto font = attributes.objectForKey(FontAttributeName).as<Font>()) {
        run.family = font->familyName();
        run.size = font->pointSize();
        run.bold = font->isBold();
        run.italic = font->isItalic();
    }
    run.underline = attributes.integerForKey(UnderlineStyleAttributeName);
    run.strikethrough = attributes.integerForKey(StrikethroughStyleAttributeName);
    run.shadow = bool(attributes.objectForKey(ShadowAttributeName).as<Shadow>());
    run.superscript = attributes.integerForKey(SuperscriptAttributeName);
    run.baselineOffset = attributes.doubleForKey(BaselineOffsetAttributeName);
    run.color = hexOfColor(attributes.objectForKey(ForegroundColorAttributeName));
    run.background = hexOfColor(attributes.objectForKey(BackgroundColorAttributeName));
    return run;
}

// What no XML document may hold, and the attachment characters, whose files are not written.
bool isWritable(char16_t c)
{
    // Of the control characters only the tab passes. Line feed and carriage return are left out
    // here because paragraph ends become elements of their own, and XML 1.0 forbids nearly all the
    // others even in escaped form.
    if (c < 0x20)
        return c == u'\t';
    // A surrogate is refused because this function sees one UTF-16 unit at a time; writableText
    // lets valid pairs through before it asks here.
    return c != AttachmentCharacter && c != 0xFFFE && c != 0xFFFF && !QChar::isSurrogate(c);
}

// Copies text and drops what isWritable refuses. After this, tabs and U+2028 are the only
// characters that the run writers have to turn into elements. The result can be empty although the
// input was not, for instance for a lone attachment character.
QString writableText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Pairs are tested first and copied whole, so characters beyond U+FFFF survive. A high
        // surrogate at the end of the text or without its partner falls through to isWritable and
        // is dropped, since it could not be encoded as valid UTF-8.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text.mid(i, 2);
            ++i;
        } else if (c == 0x2028 || c == 0x000B) {
            // A manual line break (U+000B, as Word itself writes it) is the line separator's
            // element; dropped, it ran the words of two lines together.
            out += QChar(0x2028);
        } else if (isWritable(c)) {
            out += QChar(c);
        }
    }
    return out;
}

// The picture of an attachment whose file is an image; null for any other file, which no word
// processor takes in a standard form.
std::shared_ptr<Picture> pictureOfAttachment(const Value& value)
{
    // Each step may find nothing: no attachment, no file wrapper, a directory instead of a file,
    // or bytes that Qt cannot decode as an image. Each of these gives null, and the caller then
    // skips the attachment character while keeping the text around it.
    const auto attachment = value.as<TextAttachment>();
    const Ref<FileWrapper> wrapper = attachment ? attachment->fileWrapper() : nullptr;
    if (!wrapper || !wrapper->isRegularFile())
        return nullptr;
    const QImage image = QImage::fromData(wrapper->regularFileContents());
    if (image.isNull())
        return nullptr;
    auto picture = std::make_shared<Picture>();
    // The buffer writes straight into the picture's own byte array, so nothing has to be copied
    // after saving.
    QBuffer buffer(&picture->png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return nullptr;
    // Shown at the resolution the file gives, 72 dots per inch when it gives none.
    // A picture file keeps its resolution in whole dots per metre, which no common resolution
    // fills exactly (72 dpi is stored as 2835, 72.009 dpi): the nearest whole dpi is the one meant,
    // or a 30-point picture comes out 29.996 points wide.
    auto perPoint = [](int dotsPerMeter) {
        // 300 dpi is stored as 11811 dots per metre: times 0.0254 is 299.9994, rounded 300, which
        // makes 300 / 72 = 4.17 pixels to a point. A value that rounds to 0 dpi is treated as one
        // pixel to a point, which also avoids dividing by zero.
        const double dpi = std::round(dotsPerMeter * 0.0254);
        return dpi > 0 ? dpi / 72.0 : 1.0;
    };
    // Width and height use their own resolution, so an image with pixels that are not square keeps
    // its proportions.
    picture->points = QSizeF(image.width() / perPoint(image.dotsPerMeterX()), image.height() / perPoint(image.dotsPerMeterY()));
    return picture;
}

// The characters that may end a paragraph: line feed, carriage return, paragraph separator and
// next line. U+2028 is missing on purpose, as it breaks a line within a paragraph.
bool isParagraphTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029) || c == QChar(0x0085);
}

// Walks the text paragraph by paragraph, cuts each at page breaks and each piece into runs of
// equal attributes. Pictures found are numbered and appended to `pictures`, and the runs share the
// same objects. With a null `pictures` attachments are not looked at, and their characters fall
// out in writableText.
std::vector<Paragraph> paragraphsOf(const AttributedString& string, std::vector<std::shared_ptr<const Picture>>* pictures)
{
    std::vector<Paragraph> paragraphs;
    const QString& text = string.string();
    qsizetype position = 0;
    // The test stands at the end so that an empty text still gives one paragraph and the document
    // body is not left empty. A text ending in a terminator gives no extra paragraph: after "a\n"
    // the position is 2, the size of the text.
    do {
        const Range whole = paragraphRangeForRange(text, Range {position, 0});
        qsizetype end = whole.end();
        // A loop, since a paragraph may end in two characters, carriage return and line feed.
        // `end` then marks the end of the content, while whole.end() is still needed to move on.
        while (end > whole.location && isParagraphTerminator(text[end - 1]))
            --end;
        // Holds the paragraph's formatting and no runs; each piece between page breaks starts as a
        // copy of it.
        Paragraph paragraph;
        // The style at the paragraph's first character counts for the whole paragraph.
        if (const auto style
            = string.attributeAtIndex(ParagraphStyleAttributeName, whole.location).as<ParagraphStyle>()) {
            paragraph.alignment = style->alignment();
            paragraph.headIndent = style->headIndent();
            paragraph.firstLineHeadIndent = style->firstLineHeadIndent();
            paragraph.tailIndent = style->tailIndent();
            paragraph.lineHeightMultiple = style->lineHeightMultiple();
            paragraph.spacingBefore = style->paragraphSpacingBefore();
            paragraph.spacingAfter = style->paragraphSpacing();
            if (const Ref<Array> stops = style->tabStops())
                for (const Value& stop : *stops)
                    if (const auto tab = stop.as<TextTab>())
                        paragraph.tabs.push_back({tab->tabStopType(), tab->location()});
        }
        // A page break (U+000C) has no element inside a paragraph in every format: the text after
        // it goes on as a paragraph of the same style that starts a page.
        qsizetype from = whole.location;
        // For "a\fb" the first round takes "a", and the second begins behind the break and takes
        // "b" with pageBreakBefore set. A break at the very end of a paragraph still gives one
        // more, empty piece, so the new page is not lost.
        for (;;) {
            qsizetype to = from;
            while (to < end && text[to] != QChar(0x000C))
                ++to;
            Paragraph piece = paragraph;
            // Only the first piece begins where the paragraph begins; each later one follows a
            // page break.
            piece.pageBreakBefore = from != whole.location;
            if (to > from)
                string.enumerateAttributes(Range {from, to - from},
                    [&](const Ref<Dictionary>& attributes, Range range, bool*) {
                        // Adds one run for the text from `start` up to but not including `stop`.
                        // An empty stretch, or one with nothing writable in it, adds no run, so
                        // callers need not test for that.
                        auto addText = [&](qsizetype start, qsizetype stop) {
                            const QString run = writableText(QStringView(text).mid(start, stop - start));
                            if (!run.isEmpty())
                                piece.runs.emplace_back(run, runPropertiesOf(*attributes));
                        };
                        const Value attachment = attributes->objectForKey(AttachmentAttributeName);
                        // The common case: no attachment in these attributes, so the whole range
                        // is one run.
                        if (!pictures || attachment.isNil()) {
                            addText(range.location, range.end());
                            return;
                        }
                        qsizetype start = range.location;
                        // Neighbouring attachment characters with equal attributes come in one
                        // range, so each character is looked at and each makes a picture of its
                        // own with its own number. Text between them is added before the picture
                        // to keep the order.
                        for (qsizetype i = range.location; i < range.end(); ++i) {
                            if (text[i] != QChar(AttachmentCharacter))
                                continue;
                            addText(start, i);
                            start = i + 1;
                            if (std::shared_ptr<Picture> picture = pictureOfAttachment(attachment)) {
                                // Numbers start at 1 and follow the list, so a picture's number is
                                // its index plus one. It has to be set before the pointer goes
                                // into the list and the run, as both hold it as const.
                                picture->number = int(pictures->size()) + 1;
                                pictures->push_back(picture);
                                RunProperties run = runPropertiesOf(*attributes);
                                run.picture = std::move(picture);
                                piece.runs.emplace_back(QString(), std::move(run));
                            }
                        }
                        addText(start, range.end());
                    });
            paragraphs.push_back(std::move(piece));
            if (to >= end)
                break;
            from = to + 1;
        }
        position = whole.end();
        // An empty range would leave the position where it is and the loop would never end.
        if (whole.length <= 0)
            break;
    } while (position < text.size());
    return paragraphs;
}

// The document attributes the formats carry.
struct Page {
    // What the document attributes say about the page. An empty optional or string means the
    // attribute was missing or unusable, and the writers then leave the setting to the reading
    // program, except that Word gets all four margins once one is known.
    std::optional<QSizeF> paperSize;
    // In points. The key list in pageOf and the name lists in writeSection and odtStylesXml follow
    // this order; changing one means changing all of them.
    std::optional<double> margins[4]; // top, right, bottom, left
    std::optional<double> zoom; // percent
    QString background;
};

// Null attributes give an empty Page. Values of the wrong type are passed over, and so are a paper
// size or a zoom that is not above zero, so one bad entry does not spoil the others.
Page pageOf(const Dictionary* attributes)
{
    Page page;
    if (!attributes)
        return page;
    const Value paper = attributes->objectForKey(PaperSizeDocumentAttribute);
    if (paper.type() == Value::Type::Size && paper.toSize().width() > 0 && paper.toSize().height() > 0)
        page.paperSize = paper.toSize();
    const QString* keys[] = {&TopMarginDocumentAttribute, &RightMarginDocumentAttribute,
        &BottomMarginDocumentAttribute, &LeftMarginDocumentAttribute};
    for (int i = 0; i < 4; ++i)
        if (const Value margin = attributes->objectForKey(*keys[i]); margin.isNumber())
            page.margins[i] = margin.toDouble();
    if (const Value zoom = attributes->objectForKey(ViewZoomDocumentAttribute); zoom.isNumber() && zoom.toDouble() > 0)
        page.zoom = zoom.toDouble();
    page.background = hexOfColor(attributes->objectForKey(BackgroundColorDocumentAttribute));
    return page;
}

// Word counts lengths in twentieths of a point: 36 points give "720". Rounded to the nearest whole
// number, as the attributes take no fraction.
QString twipsText(double points)
{
    return QString::number(std::lround(points * 20.0));
}

// Two decimals and always a decimal point, as QString::number does not follow the user's locale:
// 36 gives "36.00pt". Styles are compared by these texts, so lengths that round to the same text
// can share a style.
QString pointsText(double points)
{
    return QString::number(points, 'f', 2) + QStringLiteral("pt");
}

// ---- Office Open XML and Word 2003 XML: one vocabulary, two dialects ----

struct WordDialect {
    // False is DOCX, true Word 2003 XML. Both use the prefix "w", but the root element binds it to
    // a different namespace in each, so shared code can write the same element names and asks here
    // only where the two differ.
    bool wordML = false;
    QString hAnsi() const { return wordML ? QStringLiteral("w:h-ansi") : QStringLiteral("w:hAnsi"); }
};

// Writes the w:rPr of a run, which has to be the first thing inside w:r. Like the other writers
// here it uses QXmlStreamWriter's rule that attributes written after writeEmptyElement belong to
// that element, which needs no closing call; only writeStartElement must be matched by
// writeEndElement.
void writeRunProperties(QXmlStreamWriter& xml, const RunProperties& run, const WordDialect& dialect)
{
    // Names each property that is written below, to avoid an empty w:rPr. A new property has to be
    // added here as well, or a run that has only that one would lose it.
    const bool any = !run.family.isEmpty() || run.size > 0 || run.bold || run.italic || run.underline
        || run.strikethrough || run.shadow || run.superscript || run.baselineOffset != 0 || !run.color.isEmpty()
        || !run.background.isEmpty();
    if (!any)
        return;
    // The element order is the schema's.
    xml.writeStartElement(QStringLiteral("w:rPr"));
    // Word picks the font by the kind of character: ASCII, other Western text, complex scripts.
    // The one family is named for all three so that accented letters do not fall back to another
    // font.
    if (!run.family.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("w:rFonts"));
        xml.writeAttribute(QStringLiteral("w:ascii"), run.family);
        xml.writeAttribute(dialect.hAnsi(), run.family);
        xml.writeAttribute(QStringLiteral("w:cs"), run.family);
    }
    if (run.bold)
        xml.writeEmptyElement(QStringLiteral("w:b"));
    if (run.italic)
        xml.writeEmptyElement(QStringLiteral("w:i"));
    if (run.strikethrough)
        xml.writeEmptyElement(
            (run.strikethrough & 0xff) == UnderlineStyleDouble ? QStringLiteral("w:dstrike") : QStringLiteral("w:strike"));
    if (run.shadow)
        xml.writeEmptyElement(QStringLiteral("w:shadow"));
    if (!run.color.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("w:color"));
        xml.writeAttribute(QStringLiteral("w:val"), run.color);
    }
    // In half points, positive upward: an offset of 3 points gives "6". Left out for super- and
    // subscript, which move the text already and would otherwise be shifted twice.
    if (run.baselineOffset != 0 && !run.superscript) {
        xml.writeEmptyElement(QStringLiteral("w:position"));
        xml.writeAttribute(QStringLiteral("w:val"), QString::number(std::lround(run.baselineOffset * 2.0)));
    }
    // Also in half points, so 10.5 points are written exactly, as "21".
    if (run.size > 0) {
        xml.writeEmptyElement(QStringLiteral("w:sz"));
        xml.writeAttribute(QStringLiteral("w:val"), QString::number(std::lround(run.size * 2.0)));
    }
    if (run.underline) {
        const int line = run.underline & 0xff;
        xml.writeEmptyElement(QStringLiteral("w:u"));
        // Word allows one value, so the first match wins: a double line drawn by word gives
        // "double", a plain one by word "words". Other styles all become "single", so underlined
        // text at least stays underlined.
        xml.writeAttribute(QStringLiteral("w:val"),
            line == UnderlineStyleDouble ? QStringLiteral("double")
                : line == UnderlineStyleThick ? QStringLiteral("thick")
                : (run.underline & UnderlineByWord) ? QStringLiteral("words")
                                                    : QStringLiteral("single"));
    }
    // Shading takes any RGB colour, while Word's highlight knows only a fixed set of named ones.
    // "clear" means no pattern, so only the fill colour shows.
    if (!run.background.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("w:shd"));
        xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
        xml.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
        xml.writeAttribute(QStringLiteral("w:fill"), run.background);
    }
    if (run.superscript) {
        xml.writeEmptyElement(QStringLiteral("w:vertAlign"));
        xml.writeAttribute(QStringLiteral("w:val"), run.superscript > 0 ? QStringLiteral("superscript") : QStringLiteral("subscript"));
    }
    xml.writeEndElement();
}

// Writes the w:pPr, first inside w:p. The children stand in the order of Word's schema: page
// break, tabs, spacing, indents, alignment; a new one has to go in at its own place. The indents
// are written even when they are zero.
void writeParagraphProperties(QXmlStreamWriter& xml, const Paragraph& paragraph)
{
    xml.writeStartElement(QStringLiteral("w:pPr"));
    if (paragraph.pageBreakBefore)
        xml.writeEmptyElement(QStringLiteral("w:pageBreakBefore"));
    if (!paragraph.tabs.empty()) {
        xml.writeStartElement(QStringLiteral("w:tabs"));
        for (const Tab& tab : paragraph.tabs) {
            xml.writeEmptyElement(QStringLiteral("w:tab"));
            xml.writeAttribute(QStringLiteral("w:val"),
                tab.type == TextTabType::Right ? QStringLiteral("right")
                    : tab.type == TextTabType::Center ? QStringLiteral("center")
                    : tab.type == TextTabType::Decimal ? QStringLiteral("decimal")
                                                       : QStringLiteral("left"));
            xml.writeAttribute(QStringLiteral("w:pos"), twipsText(tab.location));
        }
        xml.writeEndElement();
    }
    // One element carries all three values, so before and after are both written once any of the
    // three is set: 6 points after and none before give "0" and "120".
    if (paragraph.lineHeightMultiple > 0 || paragraph.spacingBefore > 0 || paragraph.spacingAfter > 0) {
        xml.writeEmptyElement(QStringLiteral("w:spacing"));
        xml.writeAttribute(QStringLiteral("w:before"), twipsText(paragraph.spacingBefore));
        xml.writeAttribute(QStringLiteral("w:after"), twipsText(paragraph.spacingAfter));
        if (paragraph.lineHeightMultiple > 0) {
            // With the rule "auto" the line value counts in 240ths of a single line: a multiple of
            // 1.5 gives "360".
            xml.writeAttribute(QStringLiteral("w:line"), QString::number(std::lround(paragraph.lineHeightMultiple * 240.0)));
            xml.writeAttribute(QStringLiteral("w:lineRule"), QStringLiteral("auto"));
        }
    }
    // The first line starts at its own indent, the others at the head indent; a negative tail
    // indent is measured from the right margin (a positive one from the left edge, which only
    // a text width could turn into a right indent).
    xml.writeEmptyElement(QStringLiteral("w:ind"));
    xml.writeAttribute(QStringLiteral("w:left"), twipsText(paragraph.headIndent));
    if (paragraph.tailIndent < 0)
        xml.writeAttribute(QStringLiteral("w:right"), twipsText(-paragraph.tailIndent));
    // Word wants the first line relative to the others and has no negative firstLine, so the sign
    // picks the attribute: a head indent of 36 with a first line at 18 gives -18, written as
    // hanging "360"; a first line at 54 gives firstLine "360".
    const double first = paragraph.firstLineHeadIndent - paragraph.headIndent;
    if (first >= 0)
        xml.writeAttribute(QStringLiteral("w:firstLine"), twipsText(first));
    else
        xml.writeAttribute(QStringLiteral("w:hanging"), twipsText(-first));
    if (paragraph.alignment && *paragraph.alignment != TextAlignment::Natural) {
        xml.writeEmptyElement(QStringLiteral("w:jc"));
        const TextAlignment a = *paragraph.alignment;
        xml.writeAttribute(QStringLiteral("w:val"),
            a == TextAlignment::Right ? QStringLiteral("right")
                : a == TextAlignment::Center ? QStringLiteral("center")
                : a == TextAlignment::Justified ? QStringLiteral("both")
                                                : QStringLiteral("left"));
    }
    xml.writeEndElement();
}

// A picture run: DOCX refers to the picture's part in the package, WordML holds its bytes.
void writeWordPicture(QXmlStreamWriter& xml, const Picture& picture, const WordDialect& dialect)
{
    // The picture gets a run of its own without w:rPr, so the character formatting around it is
    // not repeated here.
    xml.writeStartElement(QStringLiteral("w:r"));
    if (dialect.wordML) {
        // This name links the two halves: w:binData stores the bytes under it and v:imagedata
        // shows the image of that name. The picture's number keeps it unique in the document.
        const QString name = QStringLiteral("wordml://") + picture.fileName();
        xml.writeStartElement(QStringLiteral("w:pict"));
        xml.writeStartElement(QStringLiteral("w:binData"));
        xml.writeAttribute(QStringLiteral("w:name"), name);
        // XML text cannot hold raw bytes, hence Base64, which takes about a third more room than
        // the PNG itself.
        xml.writeCharacters(QString::fromLatin1(picture.png.toBase64()));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("v:shape"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("_x0000_i%1").arg(picture.number));
        xml.writeAttribute(QStringLiteral("style"),
            QStringLiteral("width:%1pt;height:%2pt").arg(pointsText(picture.points.width()), pointsText(picture.points.height())));
        xml.writeEmptyElement(QStringLiteral("v:imagedata"));
        xml.writeAttribute(QStringLiteral("src"), name);
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        return;
    }
    // DrawingML measures in English Metric Units, 914400 to the inch and so 12700 to the point: a
    // picture 30 points wide gets "381000". The same values are written twice below, for the space
    // in the line and for the shape itself.
    const QString cx = QString::number(std::lround(picture.points.width() * 12700));
    const QString cy = QString::number(std::lround(picture.points.height() * 12700));
    const QString id = QString::number(picture.number);
    xml.writeStartElement(QStringLiteral("w:drawing"));
    xml.writeStartElement(QStringLiteral("wp:inline"));
    xml.writeEmptyElement(QStringLiteral("wp:extent"));
    xml.writeAttribute(QStringLiteral("cx"), cx);
    xml.writeAttribute(QStringLiteral("cy"), cy);
    xml.writeEmptyElement(QStringLiteral("wp:docPr"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture %1").arg(picture.number));
    xml.writeStartElement(QStringLiteral("a:graphic"));
    xml.writeStartElement(QStringLiteral("a:graphicData"));
    xml.writeAttribute(QStringLiteral("uri"), QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture"));
    xml.writeStartElement(QStringLiteral("pic:pic"));
    xml.writeStartElement(QStringLiteral("pic:nvPicPr"));
    xml.writeEmptyElement(QStringLiteral("pic:cNvPr"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("name"), picture.fileName());
    xml.writeEmptyElement(QStringLiteral("pic:cNvPicPr"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("pic:blipFill"));
    xml.writeEmptyElement(QStringLiteral("a:blip"));
    // Has to match the relationship id that docxData writes for the same picture; that entry leads
    // on to the file under word/media.
    xml.writeAttribute(QStringLiteral("r:embed"), QStringLiteral("rIdImage%1").arg(picture.number));
    xml.writeStartElement(QStringLiteral("a:stretch"));
    xml.writeEmptyElement(QStringLiteral("a:fillRect"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("pic:spPr"));
    xml.writeStartElement(QStringLiteral("a:xfrm"));
    xml.writeEmptyElement(QStringLiteral("a:off"));
    xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    xml.writeEmptyElement(QStringLiteral("a:ext"));
    xml.writeAttribute(QStringLiteral("cx"), cx);
    xml.writeAttribute(QStringLiteral("cy"), cy);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("a:prstGeom"));
    xml.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
    xml.writeEmptyElement(QStringLiteral("a:avLst"));
    xml.writeEndElement();
    xml.writeEndElement(); // pic:spPr
    xml.writeEndElement(); // pic:pic
    xml.writeEndElement(); // a:graphicData
    xml.writeEndElement(); // a:graphic
    xml.writeEndElement(); // wp:inline
    xml.writeEndElement(); // w:drawing
    xml.writeEndElement(); // w:r
}

// Writes a paragraph with its properties and runs. A run's text cannot go out in one piece, as
// tabs and line breaks are elements beside w:t: "a\tb" becomes w:t "a", w:tab, w:t "b", all in one
// w:r, so the formatting is written once.
void writeWordParagraph(QXmlStreamWriter& xml, const Paragraph& paragraph, const WordDialect& dialect)
{
    xml.writeStartElement(QStringLiteral("w:p"));
    writeParagraphProperties(xml, paragraph);
    for (const auto& textAndRun : paragraph.runs) {
        // Named, not a structured binding: clang 14 cannot capture a binding in the lambda below.
        const auto& text = textAndRun.first;
        const auto& run = textAndRun.second;
        if (run.picture) {
            writeWordPicture(xml, *run.picture, dialect);
            continue;
        }
        xml.writeStartElement(QStringLiteral("w:r"));
        writeRunProperties(xml, run, dialect);
        qsizetype start = 0;
        // Writes the text from `start` up to `end` and nothing when that is empty, as between two
        // tabs in a row. It does not move `start`; the loop does so after writing the element for
        // the character it stopped at.
        auto flush = [&](qsizetype end) {
            if (end <= start)
                return;
            xml.writeStartElement(QStringLiteral("w:t"));
            // Without this Word drops spaces at the ends of a w:t, and words of neighbouring runs
            // would join. WordML says it once, on the root element in wordMLData.
            if (!dialect.wordML)
                xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            xml.writeCharacters(text.mid(start, end - start));
            xml.writeEndElement();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\t' || text[i] == QChar(0x2028)) {
                flush(i);
                xml.writeEmptyElement(text[i] == u'\t' ? QStringLiteral("w:tab") : QStringLiteral("w:br"));
                start = i + 1;
            }
        }
        // The text after the last tab or line break, or the whole run when it has none.
        flush(text.size());
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// The page settings, which Word expects as the last child of the body. With neither paper size nor
// margins the element stays empty and Word's own defaults hold.
void writeSection(QXmlStreamWriter& xml, const Page& page)
{
    xml.writeStartElement(QStringLiteral("w:sectPr"));
    if (page.paperSize) {
        xml.writeEmptyElement(QStringLiteral("w:pgSz"));
        xml.writeAttribute(QStringLiteral("w:w"), twipsText(page.paperSize->width()));
        xml.writeAttribute(QStringLiteral("w:h"), twipsText(page.paperSize->height()));
    }
    // w:pgMar is written complete, so once one margin is known the missing ones are taken as 72
    // points, one inch: with only a left margin of 36 the values are 1440, 1440, 1440 and 720.
    if (page.margins[0] || page.margins[1] || page.margins[2] || page.margins[3]) {
        xml.writeEmptyElement(QStringLiteral("w:pgMar"));
        const char* names[] = {"w:top", "w:right", "w:bottom", "w:left"};
        for (int i = 0; i < 4; ++i)
            xml.writeAttribute(QString::fromLatin1(names[i]), twipsText(page.margins[i].value_or(72.0)));
        xml.writeAttribute(QStringLiteral("w:header"), QStringLiteral("720"));
        xml.writeAttribute(QStringLiteral("w:footer"), QStringLiteral("720"));
        xml.writeAttribute(QStringLiteral("w:gutter"), QStringLiteral("0"));
    }
    xml.writeEndElement();
}

const QString kWordMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// Two namespaces that are easily confused: this one belongs to the relationship files themselves,
// the next to the "r:" attributes in the document and, with a suffix such as "/image", to the
// relationship types.
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kOfficeRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Builds word/document.xml. The prefixes in the element names are plain text to the stream writer,
// which does not check them, so each prefix used by the writers above must be declared on this
// root element or the XML cannot be read.
QByteArray docxDocumentXml(const std::vector<Paragraph>& paragraphs, const Page& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("w:document"));
    xml.writeAttribute(QStringLiteral("xmlns:w"), kWordMain);
    xml.writeAttribute(QStringLiteral("xmlns:r"), kOfficeRelationships);
    xml.writeAttribute(QStringLiteral("xmlns:wp"),
        QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"));
    xml.writeAttribute(QStringLiteral("xmlns:a"), QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main"));
    xml.writeAttribute(QStringLiteral("xmlns:pic"), QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture"));
    // Must come before w:body. Word shows the colour only when the settings hold
    // w:displayBackgroundShape too, which docxSettingsXml writes under the same condition.
    if (!page.background.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("w:background"));
        xml.writeAttribute(QStringLiteral("w:color"), page.background);
    }
    xml.writeStartElement(QStringLiteral("w:body"));
    const WordDialect dialect;
    for (const Paragraph& paragraph : paragraphs)
        writeWordParagraph(xml, paragraph, dialect);
    writeSection(xml, page);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray docxSettingsXml(const Page& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("w:settings"));
    xml.writeAttribute(QStringLiteral("xmlns:w"), kWordMain);
    if (page.zoom) {
        xml.writeEmptyElement(QStringLiteral("w:zoom"));
        // Whole percent: a zoom of 133.4 gives "133".
        xml.writeAttribute(QStringLiteral("w:percent"), QString::number(std::lround(*page.zoom)));
    }
    if (!page.background.isEmpty())
        xml.writeEmptyElement(QStringLiteral("w:displayBackgroundShape"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// One line of a relationship file. The target is read relative to the folder of the part that the
// file belongs to, not relative to the _rels folder.
struct Relationship {
    QString id;
    QString type;
    QString target;
};

// Serves both relationship files of the package, the one of the package itself and the one of the
// document part. Ids need to be unique only within one file, which is why both may begin with
// "rId1".
QByteArray relationshipsXml(const std::vector<Relationship>& relationships)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("Relationships"));
    xml.writeAttribute(QStringLiteral("xmlns"), kRelationships);
    for (const Relationship& relationship : relationships) {
        xml.writeEmptyElement(QStringLiteral("Relationship"));
        xml.writeAttribute(QStringLiteral("Id"), relationship.id);
        xml.writeAttribute(QStringLiteral("Type"), relationship.type);
        xml.writeAttribute(QStringLiteral("Target"), relationship.target);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Puts the DOCX package together: content types, package relationships, the document's
// relationships, the document, its settings and the pictures. A reader goes the same way, from
// _rels/.rels to word/document.xml and from there by id to settings and images, so names and ids
// must agree across these parts.
QByteArray docxData(
    const std::vector<Paragraph>& paragraphs, const Page& page, const std::vector<std::shared_ptr<const Picture>>& pictures)
{
    QByteArray types;
    {
        QXmlStreamWriter xml(&types);
        xml.writeStartDocument(QStringLiteral("1.0"), true);
        xml.writeStartElement(QStringLiteral("Types"));
        xml.writeAttribute(
            QStringLiteral("xmlns"), QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        // A Default gives the type for a file extension, an Override the type of one part. The
        // document and the settings would otherwise count as plain "application/xml". Part names
        // here start with a slash, the zip entries below do not.
        xml.writeEmptyElement(QStringLiteral("Default"));
        xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("rels"));
        xml.writeAttribute(
            QStringLiteral("ContentType"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        xml.writeEmptyElement(QStringLiteral("Default"));
        xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("xml"));
        xml.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/xml"));
        // Pictures are PNG throughout, so one entry for the extension covers them all.
        if (!pictures.empty()) {
            xml.writeEmptyElement(QStringLiteral("Default"));
            xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("png"));
            xml.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("image/png"));
        }
        xml.writeEmptyElement(QStringLiteral("Override"));
        xml.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/word/document.xml"));
        xml.writeAttribute(QStringLiteral("ContentType"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
        xml.writeEmptyElement(QStringLiteral("Override"));
        xml.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/word/settings.xml"));
        xml.writeAttribute(QStringLiteral("ContentType"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"));
        xml.writeEndElement();
        xml.writeEndDocument();
    }
    ZipWriter zip;
    zip.addFile(QStringLiteral("[Content_Types].xml"), types);
    zip.addFile(QStringLiteral("_rels/.rels"),
        relationshipsXml({{QStringLiteral("rId1"), kOfficeRelationships + QStringLiteral("/officeDocument"),
            QStringLiteral("word/document.xml")}}));
    // Targets are relative to word/, so "settings.xml" means word/settings.xml and
    // "media/image1.png" means word/media/image1.png, the names under which the files are added
    // below.
    std::vector<Relationship> parts {
        {QStringLiteral("rId1"), kOfficeRelationships + QStringLiteral("/settings"), QStringLiteral("settings.xml")}};
    for (const auto& picture : pictures)
        parts.push_back({QStringLiteral("rIdImage%1").arg(picture->number), kOfficeRelationships + QStringLiteral("/image"),
            QStringLiteral("media/") + picture->fileName()});
    zip.addFile(QStringLiteral("word/_rels/document.xml.rels"), relationshipsXml(parts));
    // When the text or a picture cannot be added the result is empty, so the caller gets no
    // package that lacks part of the content.
    if (!zip.addFile(QStringLiteral("word/document.xml"), docxDocumentXml(paragraphs, page)))
        return {};
    zip.addFile(QStringLiteral("word/settings.xml"), docxSettingsXml(page));
    // Stored: PNG is compressed already.
    for (const auto& picture : pictures)
        if (!zip.addFile(QStringLiteral("word/media/") + picture->fileName(), picture->png, false))
            return {};
    return zip.finish();
}

// Builds the single file of Word 2003 XML. It needs no list of pictures, since each picture run
// holds its bytes and writeWordPicture places them in the text.
QByteArray wordMLData(const std::vector<Paragraph>& paragraphs, const Page& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    // Windows reads this instruction to open the .xml file with Word instead of the program set
    // for XML in general.
    xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Word.Document\""));
    xml.writeStartElement(QStringLiteral("w:wordDocument"));
    xml.writeAttribute(QStringLiteral("xmlns:w"), QStringLiteral("http://schemas.microsoft.com/office/word/2003/wordml"));
    xml.writeAttribute(QStringLiteral("xmlns:v"), QStringLiteral("urn:schemas-microsoft-com:vml"));
    // Holds for the whole document, so the w:t elements need no attribute of their own to keep
    // their spaces.
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    if (!page.background.isEmpty()) {
        xml.writeStartElement(QStringLiteral("w:bgPict"));
        xml.writeEmptyElement(QStringLiteral("w:background"));
        xml.writeAttribute(QStringLiteral("w:bgcolor"), QStringLiteral("#") + page.background);
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("w:docPr"));
    if (page.zoom) {
        xml.writeEmptyElement(QStringLiteral("w:zoom"));
        xml.writeAttribute(QStringLiteral("w:percent"), QString::number(std::lround(*page.zoom)));
    }
    // Turns on the display of the page background written above; the element alone would not make
    // Word paint it.
    if (!page.background.isEmpty())
        xml.writeEmptyElement(QStringLiteral("w:displayBackgroundShape"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("w:body"));
    WordDialect dialect;
    dialect.wordML = true;
    for (const Paragraph& paragraph : paragraphs)
        writeWordParagraph(xml, paragraph, dialect);
    writeSection(xml, page);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// ---- OpenDocument text ----

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kConfig = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");
const QString kManifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");

using Properties = std::vector<std::pair<QString, QString>>;

// A paragraph format as attribute names and finished values, used as a map key to find equal
// formats. Comparison goes entry by entry, so it relies on odtParagraphStyle adding the properties
// in one fixed order.
struct OdtParagraphStyle {
    Properties properties;
    Properties tabs; // position, type
    // The tabs take part in the comparison; otherwise two paragraphs that differ only in their tab
    // stops would share one style and one of them would lose its own.
    bool operator<(const OdtParagraphStyle& other) const
    {
        return std::tie(properties, tabs) < std::tie(other.properties, other.tabs);
    }
};

// Translates a paragraph into OpenDocument properties. The left margin and the first line's indent
// are always there, so each paragraph has a style, while the rest appear only when set.
OdtParagraphStyle odtParagraphStyle(const Paragraph& paragraph)
{
    OdtParagraphStyle style;
    Properties& p = style.properties;
    p.emplace_back(QStringLiteral("fo:margin-left"), pointsText(paragraph.headIndent));
    if (paragraph.tailIndent < 0)
        p.emplace_back(QStringLiteral("fo:margin-right"), pointsText(-paragraph.tailIndent));
    // Relative to the left margin, and unlike in Word it may be negative: a head indent of 36 with
    // a first line at 18 gives "-18.00pt".
    p.emplace_back(QStringLiteral("fo:text-indent"), pointsText(paragraph.firstLineHeadIndent - paragraph.headIndent));
    if (paragraph.spacingBefore > 0)
        p.emplace_back(QStringLiteral("fo:margin-top"), pointsText(paragraph.spacingBefore));
    if (paragraph.spacingAfter > 0)
        p.emplace_back(QStringLiteral("fo:margin-bottom"), pointsText(paragraph.spacingAfter));
    if (paragraph.lineHeightMultiple > 0)
        p.emplace_back(QStringLiteral("fo:line-height"), QString::number(std::lround(paragraph.lineHeightMultiple * 100)) + QStringLiteral("%"));
    // The page break is part of the style, so a paragraph that starts a page gets another style
    // than one that looks the same but does not.
    if (paragraph.pageBreakBefore)
        p.emplace_back(QStringLiteral("fo:break-before"), QStringLiteral("page"));
    if (paragraph.alignment && *paragraph.alignment != TextAlignment::Natural) {
        const TextAlignment a = *paragraph.alignment;
        p.emplace_back(QStringLiteral("fo:text-align"),
            a == TextAlignment::Right ? QStringLiteral("end")
                : a == TextAlignment::Center ? QStringLiteral("center")
                : a == TextAlignment::Justified ? QStringLiteral("justify")
                                                : QStringLiteral("start"));
    }
    // Tab positions are counted from the paragraph's left margin.
    for (const Tab& tab : paragraph.tabs) {
        // With a head indent of 36 a stop at 72 is written as "36.00pt". A stop at 20 would lie at
        // -16, left of the margin, and is left out.
        const double position = tab.location - paragraph.headIndent;
        if (position < 0)
            continue;
        style.tabs.emplace_back(pointsText(position),
            tab.type == TextTabType::Right ? QStringLiteral("right")
                : tab.type == TextTabType::Center ? QStringLiteral("center")
                : tab.type == TextTabType::Decimal ? QStringLiteral("char")
                                                   : QStringLiteral("left"));
    }
    return style;
}

// Translates a run into OpenDocument text properties, always in the same order because the list is
// a map key. An empty list means plain text, for which odtContentXml writes neither a style nor a
// span.
Properties odtTextProperties(const RunProperties& run)
{
    Properties p;
    // A family name with spaces has to be quoted as in CSS. Apostrophes in such a name are taken
    // out first, as one would end the quoted name early.
    if (!run.family.isEmpty())
        p.emplace_back(QStringLiteral("fo:font-family"),
            run.family.contains(u' ') ? QStringLiteral("'") + QString(run.family).remove(u'\'') + QStringLiteral("'") : run.family);
    if (run.size > 0)
        p.emplace_back(QStringLiteral("fo:font-size"), pointsText(run.size));
    if (run.bold)
        p.emplace_back(QStringLiteral("fo:font-weight"), QStringLiteral("bold"));
    if (run.italic)
        p.emplace_back(QStringLiteral("fo:font-style"), QStringLiteral("italic"));
    if (!run.color.isEmpty())
        p.emplace_back(QStringLiteral("fo:color"), QStringLiteral("#") + run.color);
    if (!run.background.isEmpty())
        p.emplace_back(QStringLiteral("fo:background-color"), QStringLiteral("#") + run.background);
    if (run.shadow)
        p.emplace_back(QStringLiteral("fo:text-shadow"), QStringLiteral("1pt 1pt"));
    // Style, width, colour and type are separate properties here, so a thick line is a solid one
    // of width "bold" and a double line a solid one of type "double".
    if (run.underline) {
        p.emplace_back(QStringLiteral("style:text-underline-style"), QStringLiteral("solid"));
        p.emplace_back(QStringLiteral("style:text-underline-width"),
            (run.underline & 0xff) == UnderlineStyleThick ? QStringLiteral("bold") : QStringLiteral("auto"));
        p.emplace_back(QStringLiteral("style:text-underline-color"), QStringLiteral("font-color"));
        if ((run.underline & 0xff) == UnderlineStyleDouble)
            p.emplace_back(QStringLiteral("style:text-underline-type"), QStringLiteral("double"));
    }
    if (run.strikethrough) {
        p.emplace_back(QStringLiteral("style:text-line-through-style"), QStringLiteral("solid"));
        if ((run.strikethrough & 0xff) == UnderlineStyleDouble)
            p.emplace_back(QStringLiteral("style:text-line-through-type"), QStringLiteral("double"));
    }
    // The first value is the shift, the second the size of the letters. A plain baseline offset
    // becomes a percentage of the font size with the letters at full size: 3 points up at 12
    // points give "25% 100%". Without a size there is nothing to divide by, and the offset is left
    // out.
    if (run.superscript)
        p.emplace_back(QStringLiteral("style:text-position"), run.superscript > 0 ? QStringLiteral("super 58%") : QStringLiteral("sub 58%"));
    else if (run.baselineOffset != 0 && run.size > 0)
        p.emplace_back(QStringLiteral("style:text-position"),
            QString::number(std::lround(run.baselineOffset * 100.0 / run.size)) + QStringLiteral("% 100%"));
    return p;
}

// Spaces after a space, or at the start of a paragraph, are kept only as space elements.
void writeOdtText(QXmlStreamWriter& xml, const QString& text, bool& afterSpace)
{
    QString pending;
    // Must run before any element is written, or the text gathered so far would land behind it.
    auto flush = [&] {
        if (!pending.isEmpty())
            xml.writeCharacters(pending);
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t' || c == QChar(0x2028)) {
            flush();
            xml.writeEmptyElement(c == u'\t' ? QStringLiteral("text:tab") : QStringLiteral("text:line-break"));
            // A space that follows a tab or a line break is written as an element too, and so does
            // not depend on how a reader treats white space there.
            afterSpace = true;
        } else if (c == u' ' && afterSpace) {
            // Takes all the spaces that follow in one element: "a   b" becomes "a ", a text:s with
            // a count of 2, and "b". A count of 1 is the default and is not written. `afterSpace`
            // stays true.
            qsizetype count = 1;
            while (i + count < text.size() && text[i + count] == u' ')
                ++count;
            flush();
            xml.writeEmptyElement(QStringLiteral("text:s"));
            if (count > 1)
                xml.writeAttribute(QStringLiteral("text:c"), QString::number(count));
            // One less than the count, since the loop's own step adds the last one.
            i += count - 1;
        } else {
            pending += c;
            afterSpace = c == u' ';
        }
    }
    flush();
}

// Writes one named style for paragraphs or text; `element` names the child that carries the
// properties as attributes. Only paragraph styles pass `tabs`, which become children of that
// element and so have to follow its attributes.
void writeOdtStyle(QXmlStreamWriter& xml, const QString& name, const QString& family, const QString& element,
    const Properties& properties, const Properties* tabs = nullptr)
{
    xml.writeStartElement(QStringLiteral("style:style"));
    xml.writeAttribute(QStringLiteral("style:name"), name);
    xml.writeAttribute(QStringLiteral("style:family"), family);
    xml.writeStartElement(element);
    for (const auto& [key, value] : properties)
        xml.writeAttribute(key, value);
    if (tabs && !tabs->empty()) {
        xml.writeStartElement(QStringLiteral("style:tab-stops"));
        for (const auto& [position, type] : *tabs) {
            xml.writeEmptyElement(QStringLiteral("style:tab-stop"));
            xml.writeAttribute(QStringLiteral("style:position"), position);
            xml.writeAttribute(QStringLiteral("style:type"), type);
            // A "char" stop aligns on a character that has to be named; the decimal point is
            // meant, whatever the language of the text.
            if (type == u"char")
                xml.writeAttribute(QStringLiteral("style:char"), QStringLiteral("."));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// Adds attributes to the element opened last, so call it directly after writing the root's start
// tag and before any child. The content and the styles file share it; settings and manifest
// declare their own few prefixes.
void writeOdtNamespaces(QXmlStreamWriter& xml)
{
    xml.writeAttribute(QStringLiteral("xmlns:office"), kOffice);
    xml.writeAttribute(QStringLiteral("xmlns:style"), kStyle);
    xml.writeAttribute(QStringLiteral("xmlns:text"), kText);
    xml.writeAttribute(QStringLiteral("xmlns:fo"), kFo);
    xml.writeAttribute(QStringLiteral("xmlns:draw"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"));
    xml.writeAttribute(QStringLiteral("xmlns:svg"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"));
    xml.writeAttribute(QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));
    xml.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));
}

// A picture in the text, as a character of it, referring to its file in the package.
void writeOdtPicture(QXmlStreamWriter& xml, const Picture& picture)
{
    xml.writeStartElement(QStringLiteral("draw:frame"));
    xml.writeAttribute(QStringLiteral("draw:name"), QStringLiteral("Picture %1").arg(picture.number));
    xml.writeAttribute(QStringLiteral("text:anchor-type"), QStringLiteral("as-char"));
    xml.writeAttribute(QStringLiteral("svg:width"), pointsText(picture.points.width()));
    xml.writeAttribute(QStringLiteral("svg:height"), pointsText(picture.points.height()));
    xml.writeEmptyElement(QStringLiteral("draw:image"));
    // The path inside the package; odtData stores the file under the same name and odtManifestXml
    // lists it.
    xml.writeAttribute(QStringLiteral("xlink:href"), QStringLiteral("Pictures/") + picture.fileName());
    xml.writeAttribute(QStringLiteral("xlink:type"), QStringLiteral("simple"));
    xml.writeAttribute(QStringLiteral("xlink:show"), QStringLiteral("embed"));
    xml.writeAttribute(QStringLiteral("xlink:actuate"), QStringLiteral("onLoad"));
    xml.writeEndElement();
}

// Works in two passes, because the styles stand before the text in the file: the first gives each
// paragraph and run a style name, the second writes the styles and then the text with those names.
// Both passes go through paragraphs and runs in the same order, so plain indices connect them.
QByteArray odtContentXml(const std::vector<Paragraph>& paragraphs)
{
    // Equal formats share one automatic style.
    std::map<OdtParagraphStyle, QString> paragraphStyles;
    std::map<Properties, QString> textStyles;
    std::vector<QString> paragraphNames;
    std::vector<std::vector<QString>> runNames;
    for (const Paragraph& paragraph : paragraphs) {
        const OdtParagraphStyle style = odtParagraphStyle(paragraph);
        // The name is formed from the size before anything is inserted, so the first style is
        // "P1". If the style is there already the new name is dropped and the earlier one used.
        // Nothing is ever removed from the map, so no number comes twice.
        auto [place, added] = paragraphStyles.try_emplace(style, QStringLiteral("P%1").arg(paragraphStyles.size() + 1));
        paragraphNames.push_back(place->second);
        std::vector<QString> names;
        for (const auto& [text, run] : paragraph.runs) {
            const Properties properties = odtTextProperties(run);
            if (properties.empty()) {
                // An empty name stands for a run without a span. It has to be stored all the same,
                // or the names of the later runs would shift against their runs; picture runs get
                // an entry for the same reason.
                names.emplace_back();
                continue;
            }
            auto [textPlace, textAdded] = textStyles.try_emplace(properties, QStringLiteral("T%1").arg(textStyles.size() + 1));
            names.push_back(textPlace->second);
        }
        runNames.push_back(std::move(names));
    }

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("office:document-content"));
    writeOdtNamespaces(xml);
    xml.writeStartElement(QStringLiteral("office:automatic-styles"));
    // The map gives the styles sorted by their properties, so "P2" may be written before "P1";
    // they are found by name, and the order has no meaning.
    for (const auto& [style, name] : paragraphStyles)
        writeOdtStyle(xml, name, QStringLiteral("paragraph"), QStringLiteral("style:paragraph-properties"),
            style.properties, &style.tabs);
    for (const auto& [properties, name] : textStyles)
        writeOdtStyle(xml, name, QStringLiteral("text"), QStringLiteral("style:text-properties"), properties);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("office:body"));
    xml.writeStartElement(QStringLiteral("office:text"));
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        xml.writeStartElement(QStringLiteral("text:p"));
        xml.writeAttribute(QStringLiteral("text:style-name"), paragraphNames[i]);
        // True at the start of each paragraph, where a reader would drop leading spaces.
        bool afterSpace = true;
        for (size_t r = 0; r < paragraphs[i].runs.size(); ++r) {
            if (const auto& picture = paragraphs[i].runs[r].second.picture) {
                writeOdtPicture(xml, *picture);
                // A picture stands in the line like a letter, so one space after it is kept as
                // ordinary text.
                afterSpace = false;
                continue;
            }
            const QString& name = runNames[i][r];
            if (!name.isEmpty()) {
                xml.writeStartElement(QStringLiteral("text:span"));
                xml.writeAttribute(QStringLiteral("text:style-name"), name);
            }
            writeOdtText(xml, paragraphs[i].runs[r].first, afterSpace);
            if (!name.isEmpty())
                xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Writes the page as a layout and a master page that uses it; the name "pm1" connects the two.
// Size, margins and background are attributes of the layout, each written only when known, so here
// a missing margin is not filled in as it is for Word.
QByteArray odtStylesXml(const Page& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("office:document-styles"));
    writeOdtNamespaces(xml);
    xml.writeStartElement(QStringLiteral("office:automatic-styles"));
    xml.writeStartElement(QStringLiteral("style:page-layout"));
    xml.writeAttribute(QStringLiteral("style:name"), QStringLiteral("pm1"));
    xml.writeEmptyElement(QStringLiteral("style:page-layout-properties"));
    if (page.paperSize) {
        xml.writeAttribute(QStringLiteral("fo:page-width"), pointsText(page.paperSize->width()));
        xml.writeAttribute(QStringLiteral("fo:page-height"), pointsText(page.paperSize->height()));
    }
    const char* names[] = {"fo:margin-top", "fo:margin-right", "fo:margin-bottom", "fo:margin-left"};
    for (int i = 0; i < 4; ++i)
        if (page.margins[i])
            xml.writeAttribute(QString::fromLatin1(names[i]), pointsText(*page.margins[i]));
    if (!page.background.isEmpty())
        xml.writeAttribute(QStringLiteral("fo:background-color"), QStringLiteral("#") + page.background);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("office:master-styles"));
    xml.writeEmptyElement(QStringLiteral("style:master-page"));
    xml.writeAttribute(QStringLiteral("style:name"), QStringLiteral("Standard"));
    xml.writeAttribute(QStringLiteral("style:page-layout-name"), QStringLiteral("pm1"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Holds only the zoom, as a view setting in nested sets of named items. Without a zoom the
// settings element stays empty, but the file is still written because the manifest names it.
QByteArray odtSettingsXml(const Page& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("office:document-settings"));
    xml.writeAttribute(QStringLiteral("xmlns:office"), kOffice);
    xml.writeAttribute(QStringLiteral("xmlns:config"), kConfig);
    xml.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));
    xml.writeStartElement(QStringLiteral("office:settings"));
    if (page.zoom) {
        xml.writeStartElement(QStringLiteral("config:config-item-set"));
        xml.writeAttribute(QStringLiteral("config:name"), QStringLiteral("ooo:view-settings"));
        xml.writeStartElement(QStringLiteral("config:config-item-map-indexed"));
        xml.writeAttribute(QStringLiteral("config:name"), QStringLiteral("Views"));
        xml.writeStartElement(QStringLiteral("config:config-item-map-entry"));
        // Writes one item of type "short", so the value has to be a whole number; the zoom is
        // rounded for that.
        auto item = [&xml](const QString& name, const QString& value) {
            xml.writeStartElement(QStringLiteral("config:config-item"));
            xml.writeAttribute(QStringLiteral("config:name"), name);
            xml.writeAttribute(QStringLiteral("config:type"), QStringLiteral("short"));
            xml.writeCharacters(value);
            xml.writeEndElement();
        };
        item(QStringLiteral("ZoomType"), QStringLiteral("0"));
        item(QStringLiteral("ZoomFactor"), QString::number(std::lround(*page.zoom)));
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Lists the files of the package with their types. It has to stay in step with odtData: a part
// added there needs an entry here. The mimetype file and the manifest itself are not listed.
QByteArray odtManifestXml(const std::vector<std::shared_ptr<const Picture>>& pictures)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("manifest:manifest"));
    xml.writeAttribute(QStringLiteral("xmlns:manifest"), kManifest);
    xml.writeAttribute(QStringLiteral("manifest:version"), QStringLiteral("1.2"));
    auto entry = [&xml](const QString& path, const QString& type) {
        xml.writeEmptyElement(QStringLiteral("manifest:file-entry"));
        xml.writeAttribute(QStringLiteral("manifest:full-path"), path);
        if (path == u"/")
            xml.writeAttribute(QStringLiteral("manifest:version"), QStringLiteral("1.2"));
        xml.writeAttribute(QStringLiteral("manifest:media-type"), type);
    };
    // The entry "/" stands for the package as a whole and repeats the type given in the mimetype
    // file; the two must be equal.
    entry(QStringLiteral("/"), QStringLiteral("application/vnd.oasis.opendocument.text"));
    for (const char* part : {"content.xml", "styles.xml", "settings.xml"})
        entry(QString::fromLatin1(part), QStringLiteral("text/xml"));
    for (const auto& picture : pictures)
        entry(QStringLiteral("Pictures/") + picture->fileName(), QStringLiteral("image/png"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Puts the OpenDocument package together. As with DOCX, a text or a picture that cannot be added
// gives an empty result instead of an incomplete document.
QByteArray odtData(
    const std::vector<Paragraph>& paragraphs, const Page& page, const std::vector<std::shared_ptr<const Picture>>& pictures)
{
    ZipWriter zip;
    // First and stored, so that a reader finds the type at a fixed place.
    zip.addFile(QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text"), false);
    zip.addFile(QStringLiteral("META-INF/manifest.xml"), odtManifestXml(pictures));
    if (!zip.addFile(QStringLiteral("content.xml"), odtContentXml(paragraphs)))
        return {};
    zip.addFile(QStringLiteral("styles.xml"), odtStylesXml(page));
    zip.addFile(QStringLiteral("settings.xml"), odtSettingsXml(page));
    for (const auto& picture : pictures)
        if (!zip.addFile(QStringLiteral("Pictures/") + picture->fileName(), picture->png, false))
            return {};
    return zip.finish();
}

} // namespace

// The one entry point: it picks the format and hands on the prepared text. Null document
// attributes are allowed and leave page size, margins, zoom and background out. An empty result
// means that no document could be made.
QByteArray wordProcessingDocumentData(
    const AttributedString& string, const Dictionary* documentAttributes, WordProcessingFormat format)
{
    // Doc is written as RTF, which Word recognises by its content. The RTF writer works on the
    // attributed string itself, so this returns before the text is cut into paragraphs.
    if (format == WordProcessingFormat::Doc)
        return RTFWithPicturesFromRange(string, Range {0, string.length()}, documentAttributes);
    std::vector<std::shared_ptr<const Picture>> pictures;
    // Fills `pictures` as well, so it has to run before the packages are built. The list and the
    // runs share the picture objects, and the PNG bytes exist only once.
    const std::vector<Paragraph> paragraphs = paragraphsOf(string, &pictures);
    const Page page = pageOf(documentAttributes);
    switch (format) {
    case WordProcessingFormat::WordML:
        return wordMLData(paragraphs, page);
    case WordProcessingFormat::Docx:
        return docxData(paragraphs, page, pictures);
    case WordProcessingFormat::Odt:
        return odtData(paragraphs, page, pictures);
    // Handled above and named here only so that the switch covers each format.
    case WordProcessingFormat::Doc:
        break;
    }
    return {};
}

} // namespace ziv
