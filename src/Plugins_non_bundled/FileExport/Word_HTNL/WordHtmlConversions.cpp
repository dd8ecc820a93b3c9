/*
 * Turns one attributed text into an HTML fragment for Word by rewriting a mutable copy in place,
 * step after step, until its plain string is the markup. Attribute passes put tags around runs and
 * take the attribute they have handled off again, leaving the rest to the passes that follow.
 * Attachments become markup before the font and colour passes, and their renderings and copies are
 * written to disk during the conversion. The caller's file list is only appended to, and its
 * length also numbers the pictures.
 */
#include "Plugins_non_bundled/FileExport/Word_HTNL/WordHtmlConversions.h"

#include "Plugins_non_bundled/PluginsShared.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/HtmlEntities.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Colors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <functional>
#include <optional>

namespace ziv {

namespace {

// Not atomic: a rendering or copy that cannot be written is not reported, the markup names it
// all the same.
void writeContents(const QString& path, const QByteArray& contents)
{
    // QFile does not create missing folders, so the folder has to exist before the file is opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

void writeInterlacedPng(const QString& path, const QImage& image)
{
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, "png");
    // The PNG writer interlaces when asked for a progressive scan.
    writer.setProgressiveScanWrite(true);
    writer.write(image);
}

// The size follows from the resolution stored in the picture: 600 pixels at 11811 dots per metre,
// about 300 per inch, give 144 points. An axis without a resolution counts as 72 per inch, which
// avoids a division by zero and makes one pixel one point.
QSizeF sizeInPoints(const QImage& image)
{
    const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 72.0;
    const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 72.0;
    return {image.width() * 72.0 / dpiX, image.height() * 72.0 / dpiY};
}

// Replaces range by an opening tag, the range's own characters and a closing tag, the tags
// without attributes and the attribute of the pass taken off the whole; answers the index after
// the replacement.
qsizetype wrapRange(AttributedString& string, Range range, const QString& opening, const QString& closing,
    const QString& attribute)
{
    // The closing tag goes in first, since inserting the opening one would move the end of the
    // range. With the range {5, 3}, an opening tag of 30 characters and a closing one of 7, the
    // tags go in at 8 and then at 5, the whole is {5, 40} and the answer is 45.
    string.insertAttributedString(*AttributedString::create(closing), range.end());
    string.insertAttributedString(*AttributedString::create(opening), range.location);
    const Range whole {range.location, opening.size() + range.length + closing.size()};
    string.removeAttribute(attribute, whole);
    return whole.end();
}

void fixAllAttributes(AttributedString& string)
{
    string.fixAttributesInRange(Range {0, string.length()});
}

// One pass over the runs of one attribute: `opening` answers the element that marks a run, or
// nothing to leave it.
void wrapRunsOfAttribute(AttributedString& string, const QString& attribute,
    const std::function<std::optional<QString>(const Value&)>& opening, const QString& closing)
{
    fixAllAttributes(string);
    qsizetype index = 0;
    while (index < string.length()) {
        Range run;
        const Value value = string.attributeAtIndex(attribute, index, &run);
        // An empty run would leave the index where it is, and the loop would not end.
        if (run.length <= 0)
            break;
        const std::optional<QString> open = value.isNil() ? std::nullopt : opening(value);
        if (!open) {
            index = run.end();
            continue;
        }
        // Goes on behind the closing tag, so the new tags are not searched as text.
        index = wrapRange(string, run, *open, closing, attribute);
    }
}

// The weight as a CSS weight: 0 gives 39, 5 gives 346, 14 gives 900.
int cssWeight(int weight)
{
    // Spreads the weights 1 to 14 over 100 to 900 in integer arithmetic: 9 gives 6400 / 13 = 492,
    // plus 100 = 592. Weights outside that span are not clamped.
    return (800 * weight - 800) / 13 + 100;
}

// Only what differs from the reference font goes into the span. The name or the size has to differ
// for a span to be made at all; slant and weight are looked at only after that.
std::optional<QString> fontProperties(const Value& value, const Ref<Font>& reference)
{
    const auto font = value.as<Font>();
    if (!font)
        return std::nullopt;
    const bool namesDiffer = font->fontName() != reference->fontName();
    const bool sizesDiffer = font->pointSize() != reference->pointSize();
    if (!namesDiffer && !sizesDiffer)
        return std::nullopt;
    QString properties;
    if (namesDiffer)
        properties += QStringLiteral("font-family: %1; ").arg(xml_escapedText(font->fontName()));
    if (sizesDiffer)
        properties += QString::asprintf("font-size: %.0f; ", font->pointSize());
    if (font->traits() != reference->traits()) {
        if (font->isItalic())
            properties += QStringLiteral("font-style: italic; ");
        if (font->isBold())
            properties += QStringLiteral("font-weight: 900; ");
    }
    // Of two declarations of one property CSS takes the later, so a bold font whose weight of 9
    // differs from the reference ends up with 592, not 900. Swapping this with the bold rule would
    // change that.
    if (font->weight() != reference->weight())
        properties += QStringLiteral("font-weight: %1; ").arg(cssWeight(font->weight()));
    return QStringLiteral("<span style=\"") + properties + QStringLiteral("\">");
}

// The decoration passes: with a default style, a run differing from it; without, any style.
std::function<std::optional<QString>(const Value&)> decoration(
    const Ref<Dictionary>& defaults, const QString& attribute, const QString& opening)
{
    // Captured by value, like the opening tag, because the returned function is called after this
    // one has ended.
    const Value reference = defaults ? defaults->objectForKey(attribute) : Value();
    return [reference, opening](const Value& value) -> std::optional<QString> {
        const bool marked = reference.isNil() ? value.toInt() > 0 : value.toInt() != reference.toInt();
        return marked ? std::optional<QString>(opening) : std::nullopt;
    };
}

// The three paragraph values that can be written. The initial values stand for a stretch that has
// no paragraph style.
struct ParagraphProperties {
    TextAlignment alignment = TextAlignment::Left;
    double firstLineHeadIndent = 0;
    double lineHeightMultiple = 0;
};

// Answers the style declarations of a stretch, or an empty string, for which no division is made.
// With a reference only the differing values are written; without one the alignment alone is, so
// even a left-aligned stretch gets its declaration.
QString paragraphProperties(const ParagraphProperties& stretch, const Ref<ParagraphStyle>& reference)
{
    QString properties;
    auto alignment = [&properties](TextAlignment a) {
        switch (a) {
        case TextAlignment::Left:
            properties += QStringLiteral("text-align: left; ");
            break;
        case TextAlignment::Right:
            properties += QStringLiteral("text-align: right; ");
            break;
        case TextAlignment::Center:
            properties += QStringLiteral("text-align: center; ");
            break;
        default:
            break;
        }
    };
    if (!reference) {
        alignment(stretch.alignment);
        return properties;
    }
    if (stretch.alignment != reference->alignment())
        alignment(stretch.alignment);
    if (stretch.firstLineHeadIndent != reference->firstLineHeadIndent())
        properties += QString::asprintf("text-indent: %.0fpx; ", stretch.firstLineHeadIndent);
    if (stretch.lineHeightMultiple != reference->lineHeightMultiple())
        properties += QString::asprintf("line-height: %f; ", stretch.lineHeightMultiple);
    return properties;
}

// Puts a division around each stretch that has something to declare. The index moves past the tags
// after a wrap and past the stretch otherwise, so each turn makes progress.
void wrapParagraphStretches(AttributedString& string, const Ref<ParagraphStyle>& reference)
{
    fixAllAttributes(string);
    // The loop below is left by break and not by return, so that the matching endEditing is
    // reached.
    string.beginEditing();
    qsizetype index = 0;
    while (index < string.length()) {
        // A stretch: the runs that carry the same paragraph-style object.
        Range stretch;
        const Value style = string.attributeAtIndex(ParagraphStyleAttributeName, index, &stretch);
        if (stretch.length <= 0)
            break;
        ADVANCED_LOG("Para: [%d - %d] %p", int(stretch.location), int(stretch.end() - 1),
            static_cast<const void*>(style.toObjectPointer()));
        // Extends the stretch while the next run has the identical style object: runs {0, 4} and
        // {4, 6} of one object become {0, 10}. Two equal but separate objects begin two stretches.
        while (stretch.end() < string.length()) {
            Range next;
            const Value following = string.attributeAtIndex(ParagraphStyleAttributeName, stretch.end(), &next);
            if (next.length <= 0 || !following.isIdenticalTo(style))
                break;
            ADVANCED_LOG("  [Union] %p [%d - %d] + [%d - %d]", static_cast<const void*>(style.toObjectPointer()),
                int(stretch.location), int(stretch.end() - 1), int(next.location), int(next.end() - 1));
            stretch.length = next.end() - stretch.location;
        }
        const auto paragraphStyle = style.as<ParagraphStyle>();
        // A stretch without a style is left alone unless it ends the text.
        if (!paragraphStyle && stretch.end() < string.length()) {
            index = stretch.end();
            continue;
        }
        ParagraphProperties properties;
        if (paragraphStyle) {
            properties.alignment = paragraphStyle->alignment();
            properties.firstLineHeadIndent = paragraphStyle->firstLineHeadIndent();
            properties.lineHeightMultiple = paragraphStyle->lineHeightMultiple();
        }
        const QString written = paragraphProperties(properties, reference);
        if (written.isEmpty()) {
            index = stretch.end();
            continue;
        }
        ADVANCED_LOG("     [Add] %p [%d - %d]", static_cast<const void*>(style.toObjectPointer()),
            int(stretch.location), int(stretch.end() - 1));
        index = wrapRange(string, stretch, QStringLiteral("<div style=\"") + written + QStringLiteral("\">"),
            QStringLiteral("</div>"), ParagraphStyleAttributeName);
    }
    string.endEditing();
}

} // namespace

QString word_hexStringFromColor(const Ref<Color>& color)
{
    // Converted first, so that the three components are red, green and blue whatever space the
    // colour was defined in.
    const Ref<Color> rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    if (!rgb)
        return QStringLiteral("000000");
    auto byte = [](double component) { return std::clamp(int(component * 255.0), 0, 255); };
    return QString::asprintf(
        "%02X%02X%02X", byte(rgb->redComponent()), byte(rgb->greenComponent()), byte(rgb->blueComponent()));
}

QString word_stringReplacingCharactersInStringForFilename(const QString& string)
{
    QString blanksReplaced = string;
    blanksReplaced.replace(u' ', u'_').replace(u'\t', u'_');
    return stringByEscapingForXmlStandardFive(blanksReplaced);
}

// Swaps each attachment that is a regular file for markup and writes its files on the way, so a
// call has effects on disk even if its answer is thrown away. Paths are joined to the export
// folder for writing but stay relative to it in the markup.
Ref<AttributedString> word_attributedStringConvertingAttachmentToHtml(
    const Ref<AttributedString>& string, const QString& folder, QString& fileList, bool clickToSave)
{
    if (!string)
        return string;
    string->fixAttachmentAttributeInRange(Range {0, string->length()});
    // Only the last extension is dropped: the folder "Report.v2.doc_files" puts its renderings
    // under "Report.v2.files".
    const QString base = QFileInfo(folder).completeBaseName();
    const QDir exportFolder(folder);
    qsizetype index = 0;
    while (index < string->length()) {
        Range run;
        const auto attachment = string->attributeAtIndex(AttachmentAttributeName, index, &run).as<TextAttachment>();
        if (run.length <= 0)
            break;
        if (!attachment) {
            index = run.end();
            continue;
        }
        const Ref<FileWrapper> wrapper = attachment->fileWrapper();
        const QString preferred = wrapper ? wrapper->preferredFilename() : QString();
        // Only the last component of the wrapper's name: the name must not lead out of the folder.
        const QString preferredName = QFileInfo(preferred).fileName();
        // The prefix is the low 32 bits of the attachment's address, which keeps apart attachments
        // that share a file name: an address ending in 0012ab40 gives "0012ab40_photo.jpg". The
        // name is therefore not the same from one run of the program to the next. Without a usable
        // name the wrapper's address takes its place.
        const QString name = QString::asprintf("%08x_", unsigned(quintptr(attachment.get()) & 0xffffffffu))
            + (!preferredName.isEmpty() && preferredName != u".." ? preferredName
                                                                   : QString::asprintf("%08x", unsigned(quintptr(wrapper.get()) & 0xffffffffu)));
        const auto source = string->attributeAtIndex(kImageFileAttributeName, run.location).as<FileWrapper>();
        // The markup keeps what else the attachment carried, such as its paragraph style, and so
        // can stay in the stretch around it. Font and colours are taken off, or the later passes
        // would wrap the picture in spans for them.
        Ref<Dictionary> tagAttributes = string->attributesAtIndex(run.location)->mutableCopy();
        for (const QString& key : {FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName,
                 AttachmentAttributeName, kImageFileAttributeName})
            tagAttributes->removeObjectForKey(key);

        // A symbolic link is not followed: the export request has given the document's own linked
        // files their contents, and a link to anywhere else must not copy a file of this machine
        // into what is exported.
        if (!wrapper || !wrapper->isRegularFile()) {
            // The characters of the run stay in the text, but without the font and colours that
            // later passes would mark.
            for (const QString& key :
                {FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName, AttachmentAttributeName})
                string->removeAttribute(key, run);
            index = run.end();
            continue;
        }
        const QByteArray& contents = wrapper->regularFileContents();
        QImage picture = QImage::fromData(contents);
        const QString copyPath = exportFolder.filePath(QStringLiteral("attachments/") + name);
        if (clickToSave && (picture.isNull() || !source))
            writeContents(copyPath, contents);

        const QString rendering = base + QStringLiteral(".files/") + withoutExtension(name) + QStringLiteral(".png");
        const bool isPicture = !picture.isNull();
        bool linked = !isPicture;
        if (isPicture) {
            // With a source file at hand the link leads to that file's bytes, not to the
            // attachment's. They are stored under the attachment's name, from which the link is
            // built.
            if (clickToSave && source && source->isRegularFile()) {
                writeContents(copyPath, source->regularFileContents());
                linked = true;
            }
        } else {
            picture = importExportFileIcon(exportFolder.filePath(name));
        }
        const QSizeF size = sizeInPoints(picture);
        writeInterlacedPng(exportFolder.filePath(rendering), picture);

        // The length of the list in characters, not a count of pictures. It grows with each
        // picture added below, so the numbers do not repeat as long as the same list is passed on;
        // a cleared list would start again at 0.
        const int number = int(fileList.size());
        const QString escapedRendering = html_attributeValueForRelativePath(rendering);
        // Two forms of the picture stand side by side in conditional comments, the VML shape and
        // the plain image for readers without VML. The number has to be the same in the shape's id
        // and in the image's v:shapes, which ties the two together.
        const QString markup = QString::asprintf("<!--[if gte vml 1]><v:shape id=\"_x0000_i%d\" type=\"#_x0000_t75\" "
                                                 "style='width:%.0fpt; height:%.0fpt'>",
                                   number, size.width(), size.height())
            + QStringLiteral("<v:imagedata src=\"%1\" o:title=\"%2\"/>").arg(escapedRendering, xml_escapedText(preferred))
            + QStringLiteral("</v:shape><![endif]--><![if !vml]>")
            + QString::asprintf("<img width=\"%.0f\" height=\"%.0f\" src=\"", size.width(), size.height())
            + escapedRendering + QString::asprintf("\" v:shapes=\"_x0000_i%d\">", number) + QStringLiteral("<![endif]>");
        const QString link = html_attributeValueForRelativePath(QStringLiteral("attachments/") + name);
        const QString replacement
            = linked ? QStringLiteral("<a href=\"%1\">").arg(link) + markup + QStringLiteral("</a>") : markup;
        // The markup differs in length from the run it replaces, so the next index is counted from
        // the start of the run; its old end no longer fits.
        string->replaceCharactersInRange(run, *AttributedString::create(replacement, tagAttributes));
        index = run.location + replacement.size();
        fileList += QStringLiteral("<o:File HRef=\"%1\"/>\n").arg(html_attributeValueForRelativePath(QFileInfo(rendering).fileName()));
    }
    return string;
}

// Runs one pass per attribute over the same string. Tags go in without attributes, so a run that
// reached across an earlier tag is split there, and its spans nest inside the earlier one instead
// of crossing it. If "ab" differs in font and only "b" is red, the colour span lies inside the
// font span.
Ref<AttributedString> word_attributedStringConvertingTextAttributesToHtml(
    const Ref<AttributedString>& string, const Ref<Dictionary>& defaults)
{
    if (!string)
        return string;
    const Value noDefault;
    auto defaultValue = [&defaults, &noDefault](const QString& key) {
        return defaults ? defaults->objectForKey(key) : noDefault;
    };
    const QString closeSpan = QStringLiteral("</span>");

    // Without a default font the system font at 12 points is the yardstick, and a run in that font
    // gets no span.
    Ref<Font> referenceFont = defaultValue(FontAttributeName).as<Font>();
    if (!referenceFont)
        referenceFont = Font::systemFontOfSize(12.0);
    wrapRunsOfAttribute(*string, FontAttributeName,
        [&referenceFont](const Value& value) { return fontProperties(value, referenceFont); }, closeSpan);

    auto colorPass = [&](const QString& attribute, const Ref<Color>& fallback, const char* property) {
        // A field without a default colour is compared with the fallback, so black text on white
        // gets no spans.
        Ref<Color> reference = defaultValue(attribute).as<Color>();
        if (!reference)
            reference = fallback;
        wrapRunsOfAttribute(*string, attribute,
            [&reference, property](const Value& value) -> std::optional<QString> {
                const auto color = value.as<Color>();
                if (!color || isSameColor(color, reference))
                    return std::nullopt;
                return QStringLiteral("<span style=\"%1: #%2;\">").arg(QLatin1String(property), word_hexStringFromColor(color));
            },
            closeSpan);
    };
    colorPass(ForegroundColorAttributeName, Color::blackColor(), "color");
    colorPass(BackgroundColorAttributeName, Color::whiteColor(), "background");

    wrapRunsOfAttribute(*string, UnderlineStyleAttributeName,
        decoration(defaults, UnderlineStyleAttributeName, QStringLiteral("<span style=\"text-decoration: underline;\">")),
        closeSpan);
    wrapRunsOfAttribute(*string, StrikethroughStyleAttributeName,
        decoration(
            defaults, StrikethroughStyleAttributeName, QStringLiteral("<span style=\"text-decoration: line-through;\">")),
        closeSpan);
    wrapRunsOfAttribute(*string, ShadowAttributeName,
        [](const Value& value) -> std::optional<QString> {
            const auto shadow = value.as<Shadow>();
            if (!shadow)
                return std::nullopt;
            // The vertical offset changes sign because CSS counts it downwards: an offset of (2,
            // -3) with a blur of 4 gives "2px 3px 4px". A shadow without a colour is written as
            // black.
            return QString::asprintf("<span style=\"text-shadow: %.0fpx %.0fpx %.0fpx #", shadow->shadowOffset().width(),
                       -shadow->shadowOffset().height(), shadow->shadowBlurRadius())
                + word_hexStringFromColor(shadow->shadowColor() ? shadow->shadowColor() : Color::blackColor()) + QStringLiteral(" ;\">");
        },
        closeSpan);
    // A level of 0 is the baseline: nothing to mark.
    wrapRunsOfAttribute(*string, SuperscriptAttributeName,
        [](const Value& value) -> std::optional<QString> {
            if (value.toInt() == 0)
                return std::nullopt;
            // Only the sign counts: levels 1 and 2 both give "super", -1 gives "sub".
            return QStringLiteral("<span style=\"vertical-align: %1;\">")
                .arg(value.toInt() < 0 ? QStringLiteral("sub") : QStringLiteral("super"));
        },
        closeSpan);
    wrapRunsOfAttribute(*string, BaselineOffsetAttributeName,
        [](const Value& value) -> std::optional<QString> {
            return QString::asprintf("<span style=\"vertical-align: %.0fpx;\">", value.toDouble());
        },
        closeSpan);
    wrapParagraphStretches(*string, defaultValue(ParagraphStyleAttributeName).as<ParagraphStyle>());
    fixAllAttributes(*string);
    return string;
}

QString stringForWordHtmlFromAttributedString(const Ref<AttributedString>& text,
    const Ref<Dictionary>& compiledStylesheet, const QString& field, const QString& folder, QString& css,
    QString& fileList, bool clickToSave)
{
    if (!text || text->length() == 0)
        return QString();
    // The defaults sit three levels down: the field's rules, its font rule, that rule's value. A
    // gap at one of these levels leaves them null, and the passes fall back on their own
    // references.
    const Ref<Dictionary> fieldRules = compiledStylesheet ? compiledStylesheet->dictionaryForKey(field) : nullptr;
    const Ref<Dictionary> fontRule = fieldRules ? fieldRules->dictionaryForKey(CompiledFont) : nullptr;
    const Ref<Dictionary> defaults = fontRule ? fontRule->dictionaryForKey(RuleValue) : nullptr;

    Ref<AttributedString> copy = text->mutableCopy();
    // The order matters. Characters are replaced before the steps that add tags of their own, and
    // attachments become markup before the attribute passes, which would otherwise put font and
    // colour spans around them.
    html_attributedStringReplacingCharactersInString(copy);
    html_attributedStringConvertingTablesAndListsToHtml(copy, css);
    word_attributedStringConvertingAttachmentToHtml(copy, folder, fileList, clickToSave);
    word_attributedStringConvertingTextAttributesToHtml(copy, defaults);
    html_attributedStringConvertingLinkToHyperLink(copy);
    return copy->string();
}

} // namespace ziv
