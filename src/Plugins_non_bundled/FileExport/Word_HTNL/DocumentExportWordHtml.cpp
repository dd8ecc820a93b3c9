/*
 * Writes an outline as a folder for Word: an HTML page with the extension .doc, a style sheet, a
 * file list and a folder for attachments. exportTo cleans the folder name, lets writeFolder fill a
 * staging folder and swaps that into place. writeFolder starts the CSS, walks the outline
 * recursively and only then builds the page head, because the walk gathers the list rules and the
 * deepest level that the head needs. One Texts value carries the body, the CSS, the list rules and
 * the file list through the recursion. The helpers ahead of the class methods turn list styles and
 * document attributes into Word's mso- rules and conditional XML.
 */
#include "Plugins_non_bundled/FileExport/Word_HTNL/DocumentExportWordHtml.h"

#include "Plugins_non_bundled/FileExport/Word_HTNL/WordHtmlConversions.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/files/DurableFile.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/AdvancedLog.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ziv {

namespace {

const QString kWordHtmlExportClassName = QStringLiteral("DocumentExportWordHtml");

std::vector<PluginOptionControl> wordHtmlExportControls()
{
    PluginOptionControl notes;
    notes.key = kWordHtmlIncludesNotesKey;
    notes.title = QStringLiteral("Include comments");
    PluginOptionControl images;
    images.key = kWordHtmlClickToSaveImageKey;
    images.title = QStringLiteral("Save attached files and link pictures to them");
    return {notes, images};
}

QString hexOfColorValue(const Value& value)
{
    return word_hexStringFromColor(value.as<Color>());
}

// The text form of a value that names something: a string, or a number's decimal text.
QString nameOf(const Value& value)
{
    // The order of the tests matters: integers and booleans must be caught before the general
    // number test, which goes through a double and would print large integers in exponent form.
    // Unsigned 64-bit values are read as such, so one above the signed range does not turn
    // negative. Any other type yields an empty string.
    if (value.isString())
        return value.toString();
    if (value.type() == Value::Type::Integer || value.type() == Value::Type::Bool)
        return value.numberKind() == NumberKind::UInt64 ? QString::number(value.toUInt64()) : QString::number(value.toInt64());
    if (value.isNumber())
        return QString::number(value.toDouble());
    return QString();
}

// Text inside a quoted CSS string of the document's own style element: nothing in it may end the
// string, the style element or the comment around it.
QString cssStringText(const QString& text)
{
    // Quotes and backslashes get a backslash, while markup characters become CSS hex escapes. The
    // blank after the hex digits ends the escape, so a following letter or digit is not read as
    // part of it: a<b becomes a\3C b. Characters below 0x20, line breaks among them, are dropped
    // because a raw line break would end a CSS string.
    QString out;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += QStringLiteral("\\") + c;
        else if (c == u'<' || c == u'>' || c == u'&')
            out += QString::asprintf("\\%X ", unsigned(c.unicode()));
        else if (c.unicode() >= 0x20)
            out += c;
    }
    return out;
}

bool writeUtf8(const QString& path, const QString& text)
{
    // The error text stays here; callers learn only success or failure, and exportTo supplies the
    // message for the user.
    QString error;
    return writeExportFileAtomically(path, text.toUtf8(), &error);
}

// These lists are kept as text because they go into the rule unchanged, some as one number and
// some as several separated by blanks. The roman and alpha lists each serve both the upper and the
// lower case style; the case comes from the number format line written after them.
const char* const kTemplateHarvard = "2688009";
const char* const kTemplateLegal = "-171011990";
const char* const kTemplateDecimal = "230599480 984073 1508361 1115145 984073 1508361 1115145 984073 1508361 1115145";
const char* const kTemplateRoman = "1058209312 1246217 1508361 1115145 984073 1508361 1115145 984073 1508361 1115145";
const char* const kTemplateAlpha = "-425939802 1377289 1508361 1115145 984073 1508361 1115145 984073 1508361 1115145";
const char* const kTemplateLeader = "751479830 -1861957212 721929 853001 66569 721929 853001 66569 721929 853001";
const char* const kTemplateBullet = "1641705700 66569 197641 328713 66569 721929 853001 66569 721929 853001";

QString templateLine(const char* ids)
{
    return QStringLiteral("\tmso-list-template-ids:") + QLatin1String(ids) + QStringLiteral(";\n");
}

QString bulletLines(char16_t glyph)
{
    // The glyphs passed in lie in Unicode's private use area, so they show the intended bullet
    // only together with the Symbol or Wingdings font line that the caller adds to the same rule.
    return QStringLiteral("\tmso-level-number-format:bullet;\n\t mso-level-text:") + QChar(glyph) + QStringLiteral(";\n");
}

// The definition of list S in Word's list rules; empty when the list style defines none.
QString listDefinition(int style, const QString& serial, const QString& position, const Ref<Dictionary>& labeling,
    const QString& fontName)
{
    // The serial must arrive already escaped by cssStringText, as it goes into the rules as it is.
    // The opening line built from it is also what recursiveCreateTextWithString searches for to
    // see whether a list is already defined, so the two spellings have to stay identical.
    const QString numberPosition = QStringLiteral("\tmso-level-number-position:%1;\n").arg(position);
    const QString open = QStringLiteral("@list l%1 {\n").arg(serial);
    const QString hybrid = QStringLiteral("\tmso-list-type:hybrid;\n");
    auto idLine = [](const char* id) -> QString { return QStringLiteral("\tmso-list-id:") + QLatin1String(id) + QStringLiteral(";\n"); };
    // Writes the rule of one level. The lines are appended after the arg calls have run, so a %1
    // inside them survives as Word's placeholder for the number of level 1 instead of being
    // replaced by the serial.
    auto level = [&serial](int n, const QString& lines, const QString& position) -> QString {
        return QStringLiteral("@list l%1:level%2 {\n").arg(serial).arg(n) + lines + position + QStringLiteral("}\n");
    };
    // Builds a list that consists of a single rule without separate level rules. The format lines
    // may be empty, as for the decimal style, which states no number format.
    auto simple = [&](const char* comment, const char* id, const char* templateIds, const QString& lines) -> QString {
        return QLatin1String(comment) + open + idLine(id) + hybrid + templateLine(templateIds) + lines + numberPosition
            + QStringLiteral("}\n\n");
    };
    // The cases cover 1 to 11 and -1, the same styles that recursiveCreateTextWithString accepts
    // before it refers to a list. A style added here has to be admitted there too, or its
    // definition is never requested.
    switch (style) {
    case 1: {
        // The base rule is closed at once and each level then follows as a rule of its own, unlike
        // the lists built by simple.
        QString out = QStringLiteral("/* ----- Harvard ----- */\n") + open + idLine("686830897") + hybrid
            + templateLine(kTemplateHarvard) + QStringLiteral("}\n");
        out += level(1, QStringLiteral("\tmso-level-number-format:roman-upper;\n"), numberPosition);
        out += level(2, QStringLiteral("\tmso-level-number-format:alpha-upper;\n"), numberPosition);
        out += level(3, QString(), numberPosition);
        out += level(4, QStringLiteral("\tmso-level-number-format:alpha-lower;\n\tmso-level-text:\"%1\\)\";\n"), numberPosition);
        // Levels 5 to 19 repeat a cycle of three: bracketed decimal, bracketed small letter, then
        // small roman with a closing bracket. Level 5 gives remainder 0 and so (1), level 6 gives
        // (a), level 7 gives i), and level 8 starts again with (1).
        for (int n = 5; n <= 19; ++n) {
            switch ((n - 5) % 3) {
            case 0:
                out += level(n, QStringLiteral("\tmso-level-text:\"\\(%1\\)\";\n"), numberPosition);
                break;
            case 1:
                out += level(n, QStringLiteral("\tmso-level-number-format:alpha-lower;\n\tmso-level-text:\"\\(%1\\)\";\n"),
                    numberPosition);
                break;
            default:
                out += level(n, QStringLiteral("\tmso-level-number-format:roman-lower;\n\tmso-level-text:\"%1\\)\";\n"),
                    numberPosition);
                break;
            }
        }
        return out + QStringLiteral("\n");
    }
    case 2: {
        // Unlike its neighbours this list carries no hybrid line, and its levels show the numbers
        // of all the levels above them.
        QString out = QStringLiteral("/* ----- legal ----- */\n") + open + idLine("1040932052") + templateLine(kTemplateLegal)
            + QStringLiteral("}\n");
        out += level(1, QString(), numberPosition);
        // Each level's text strings together the placeholders from level 1 down to itself. In the
        // inner pattern the first percent sign stays and only the %1 after it is replaced, so k =
        // 2 gives %2 and a dot; level 3 ends up as %1\.%2\.%3\. and reads like 1.2.3. in Word.
        for (int n = 2; n <= 14; ++n) {
            QString text = QStringLiteral("\tmso-level-text:\"%1\\.");
            for (int k = 2; k <= n; ++k)
                text += QStringLiteral("%%1\\.").arg(k);
            out += level(n, text + QStringLiteral("\";\n"), numberPosition);
        }
        return out + QStringLiteral("\n");
    }
    case 3:
        return simple("/* ----- 1, 2, 3, ----- */\n", "1040932051", kTemplateDecimal, QString());
    case 4:
        return simple("/* ----- I, II, III, ----- */\n", "1040932052", kTemplateRoman,
            QStringLiteral("\tmso-level-number-format:roman-upper;\n"));
    case 5:
        return simple("/* ----- i, ii, iii, ----- */\n", "1040932050", kTemplateRoman,
            QStringLiteral("\tmso-level-number-format:roman-lower;\n"));
    case 6:
        return simple("/* ----- A, B, C, ----- */\n", "1040932048", kTemplateAlpha,
            QStringLiteral("\tmso-level-number-format:alpha-upper;\n"));
    case 7:
        return simple("/* ----- a, b, c, ----- */\n", "1040932049", kTemplateAlpha,
            QStringLiteral("\tmso-level-number-format:alpha-lower;\n"));
    case 8:
        // Written out instead of going through simple, because the font line has to stand inside
        // the same rule after the number position. The three Wingdings bullets below do the same.
        return QStringLiteral("/* ----- Leader ----- */\n") + open + idLine("476920155") + hybrid
            + templateLine(kTemplateLeader) + bulletLines(0xF02D) + numberPosition
            + QStringLiteral("\tfont-family:Symbol;\n}\n\n");
    case 9:
    case 10:
    case 11: {
        const char* comment = style == 9 ? "/* ----- Diamond ----- */\n"
            : style == 10                ? "/* ----- Circle ----- */\n"
                                         : "/* ----- Square ----- */\n";
        const char* id = style == 9 ? "1040932045" : style == 10 ? "1040932043" : "1040932044";
        const char16_t glyph = style == 9 ? 0xF075 : style == 10 ? 0xF06C : 0xF06E;
        return QLatin1String(comment) + open + idLine(id) + hybrid + templateLine(kTemplateBullet) + bulletLines(glyph)
            + numberPosition
            + (style == 11 ? QStringLiteral("\t font-family:Wingdings;\n}\n\n") : QStringLiteral("\tfont-family:Wingdings;\n}\n\n"));
    }
    case -1: {
        // A custom style without its labeling dictionary has nothing to define, so no rule is
        // written.
        if (!labeling || labeling->isEmpty())
            return QString();
        QString out = QStringLiteral("/* ----- Custom ----- */\n") + open + QStringLiteral("\tmso-list-id:%1;\n").arg(serial)
            + hybrid;
        // This numbering of styles is the labeling's own and differs from the outer one: 2 and 3
        // are small and capital roman here, where the outer switch has 4 for capital and 5 for
        // small, and 4 and 5 are small and capital letters, where the outer switch has 7 and 6.
        // Any value outside 1 to 5 counts as a bullet whose text is the labeling's own string.
        const int custom = labeling->integerForKey(QStringLiteral("style"));
        const bool numbered = custom >= 1 && custom <= 5;
        switch (custom) {
        case 1:
            out += templateLine(kTemplateDecimal);
            break;
        case 2:
            out += templateLine(kTemplateRoman) + QStringLiteral("\tmso-level-number-format:roman-lower;\n");
            break;
        case 3:
            out += templateLine(kTemplateRoman) + QStringLiteral("\tmso-level-number-format:roman-upper;\n");
            break;
        case 4:
            out += templateLine(kTemplateAlpha) + QStringLiteral("\tmso-level-number-format:alpha-lower;\n");
            break;
        case 5:
            out += templateLine(kTemplateAlpha) + QStringLiteral("\tmso-level-number-format:alpha-upper;\n");
            break;
        default:
            out += templateLine(kTemplateLeader) + QStringLiteral("\tmso-level-number-format:bullet;\n");
            break;
        }
        const QString prefix = labeling->stringForKey(QStringLiteral("prefix"));
        const QString suffix = labeling->stringForKey(QStringLiteral("suffix"));
        QString text;
        if (!prefix.isEmpty())
            text += QStringLiteral("\\") + cssStringText(prefix);
        // The number stands in every numbered style, whatever surrounds it.
        if (numbered)
            text += QStringLiteral("%1");
        else
            text += cssStringText(labeling->stringForKey(QStringLiteral("string")));
        if (!suffix.isEmpty())
            text += QStringLiteral("\\") + cssStringText(suffix);
        // For a numbered style the text itself contains %1. A single arg call does not look again
        // at what it has just inserted, so that placeholder stays for Word; a second arg call
        // chained on here would replace it. A suffix of ) without a prefix gives "%1\)". When the
        // text is empty the line is left out.
        if (!text.isEmpty())
            out += QStringLiteral("\tmso-level-text:\"%1\";\n").arg(text);
        out += numberPosition;
        // Of all the styles only the custom one uses the label's font; the built-in bullets name
        // theirs themselves. Without a known font the line is omitted.
        if (!fontName.isEmpty())
            out += QStringLiteral("\tfont-family:%1;\n").arg(cssStringText(fontName));
        return out + QStringLiteral("}\n\n");
    }
    default:
        return QString();
    }
}

QString documentHead(const QString& base, const Ref<Dictionary>& attributes, const QString& labelCss, qint64 maxLevel)
{
    // The name is escaped once and used both in the link to the file list and in the title. It
    // must be the same base name that writeFolder gives the .files folder, or the link leads
    // nowhere.
    const QString name = xml_escapedText(base);
    QString head = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html\n"
        "\txmlns:v=\"urn:schemas-microsoft-com:vml\"\n\txmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        "\txmlns:w=\"urn:schemas-microsoft-com:office:word\"\n\txmlns=\"http://www.w3.org/TR/REC-html40\"\n>\n\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
        "<meta name=Generator content=\"QUR 1.1\">\n<meta name=Originator content=\"QUR 1.1\">\n"
        "<meta name=ProgId content=Word.Document>\n\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\n");
    head += QStringLiteral("<link rel=File-List href=\"%1.files/filelist.xml\">\n\n").arg(name);
    head += QStringLiteral("<title>%1</title>\n\n").arg(name);
    head += QStringLiteral("<!--[if !mso]>\n\t<style>\n\t\tv\\:* {behavior:url(#default#VML);}\n"
                           "\t\to\\:* {behavior:url(#default#VML);}\n\t\tw\\:* {behavior:url(#default#VML);}\n"
                           "\t\t.shape {behavior:url(#default#VML);}\n\t</style>\n<![endif]-->\n\n");
    head += QStringLiteral("<!--[if gte mso 9]>\n\t<xml>\n\t\t<o:DocumentProperties>\n\t\t\t<o:Template>Normal</o:Template>\n"
                           "\t\t\t<o:Version>1.1</o:Version>\n\t\t</o:DocumentProperties>\n \t\t<o:OfficeDocumentSettings>\n"
                           "\t\t<o:AllowPNG/>\n\t\t</o:OfficeDocumentSettings>\n\t</xml>\n<![endif]-->\n\n");
    // The scaling factor becomes a percentage, so 1.5 is written as 150. Without attributes the
    // zoom is 0.
    const double zoom = attributes ? attributes->doubleForKey(QStringLiteral("editor.scaling_factor")) * 100.0 : 0.0;
    head += QStringLiteral("<!--[if gte mso 9]>\n\t<xml>\n\t\t<w:WordDocument>\n\t\t\t<w:View>Outline</w:View>\n");
    head += QString::asprintf("\t\t\t<w:Zoom>%.0f</w:Zoom>\n", zoom);
    head += QStringLiteral(
        "\t\t\t<w:PunctuationKerning/>\n\t\t\t<w:DrawingGridVerticalSpacing>10 pt</w:DrawingGridVerticalSpacing>\n"
        "\t\t\t<w:DisplayHorizontalDrawingGridEvery>0</w:DisplayHorizontalDrawingGridEvery>\n"
        "\t\t\t<w:DisplayVerticalDrawingGridEvery>2</w:DisplayVerticalDrawingGridEvery>\n\t\t\t<w:Compatibility>\n"
        "\t\t\t\t<w:SpaceForUL/>\n\t\t\t\t<w:BalanceSingleByteDoubleByteWidth/>\n\t\t\t\t<w:DoNotLeaveBackslashAlone/>\n"
        "\t\t\t\t<w:ULTrailSpace/>\n\t\t\t\t<w:DoNotExpandShiftReturn/>\n\t\t\t\t<w:AdjustLineHeightInTable/>\n"
        "\t\t\t\t<w:UseFELayout/>\n\t\t\t</w:Compatibility>\n\t\t</w:WordDocument>\n\t</xml>\n<![endif]-->\n\n");

    // An HTML comment opened here wraps the whole style element and closes after the label rules.
    // A closing comment mark anywhere in between would cut the style sheet short, which is why
    // cssStringText escapes the greater-than sign in names taken from the document.
    head += QStringLiteral("<style type=\"text/css\">\n\n<!--\n");
    head += QStringLiteral("@page {\n\tmso-page-border-surround-header:no;\n\tmso-page-border-surround-footer:no;\n}\n"
                           "@page Section1 {\n");
    if (const Ref<Dictionary> options = attributes ? attributes->dictionaryForKey(QStringLiteral("printing.options")) : nullptr) {
        // The margins are stored in points, 72 to the inch, and written in millimetres: 72 becomes
        // 25.400000mm. The formatting ignores the user's locale, so the decimal mark is a point as
        // CSS requires.
        auto millimetres = [&options](const char* key) {
            return QString::asprintf("%fmm", options->doubleForKey(QLatin1String(key)) * 25.4 / 72.0);
        };
        // CSS reads four margin values as top, right, bottom and left, so the arguments have to
        // keep this order.
        head += QStringLiteral("\tmargin:%1 %2 %3 %4;\n")
                    .arg(millimetres("top margin"), millimetres("right margin"), millimetres("bottom margin"),
                        millimetres("left margin"));
    } else {
        head += QStringLiteral("\tmargin:99.25pt 30.0mm 30.0mm 30.0mm;\n");
    }
    // The paper size stays in points, and a fixed size stands in when the document has no print
    // information. Margins and paper size are looked up separately, so one can come from the
    // document while the other is the default.
    if (const Ref<Dictionary> information
        = attributes ? attributes->dictionaryForKey(QStringLiteral("printing.information")) : nullptr)
        head += QString::asprintf("\tsize:%fpt %fpt;\n", information->doubleForKey(QStringLiteral("paper width")),
            information->doubleForKey(QStringLiteral("paper height")));
    else
        head += QStringLiteral("\tsize:595.3pt 841.9pt;\n");
    head += QStringLiteral("\tmso-paper-source:0;\n\tlayout-grid:20.0pt;\n}\ndiv.Section1 {\n\tpage:Section1;\n}\n\n");
    ADVANCED_LOG("[Word HTML export] 10");
    // Levels count from 0 in the outline and from 1 in Word. The first six use the HTML headings
    // h1 to h6, each tied to Word's outline level of the same number.
    for (int n = 1; n <= 6; ++n)
        head += QStringLiteral("h%1 {\n\tmso-outline-level:%1;\n}\n\n").arg(n);
    // HTML has no heading beyond h6, so deeper levels are paragraphs with a numbered class. Rules
    // are written just as far as the walk got: a maxLevel of 7 yields MsoHeading7 and MsoHeading8.
    // The names must match those that recursiveCreateTextWithString puts on its paragraphs.
    if (maxLevel >= 6)
        for (qint64 n = 7; n <= maxLevel + 1; ++n)
            head += QStringLiteral("p.MsoHeading%1 {\n\tmso-outline-level:%1;\n}\n\n").arg(n);
    ADVANCED_LOG("[Word HTML export] 11");
    head += labelCss;
    head += QStringLiteral("-->\n</style>\n\n");

    head += QStringLiteral("<!--[if gte vml 1]>\n\t<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" "
                           "o:preferrelative=\"t\" path=\"m@4@5l@4@11@9@11@9@5xe\" filled=\"f\" stroked=\"f\">\n"
                           "\t<v:stroke joinstyle=\"miter\"/>\n\t<v:formulas>\n");
    // The order of these formulas is fixed. The path above and the later formulas refer to them by
    // position, counted from 0, so @4 is the fifth entry; inserting or moving one would distort
    // the shape.
    for (const char* equation : {"if lineDrawn pixelLineWidth 0", "sum @0 1 0", "sum 0 0 @1", "prod @2 1 2",
             "prod @3 21600 pixelWidth", "prod @3 21600 pixelHeight", "sum @0 0 1", "prod @6 1 2",
             "prod @7 21600 pixelWidth", "sum @8 21600 0", "prod @7 21600 pixelHeight", "sum @10 21600 0"})
        head += QStringLiteral("\t<v:f eqn=\"%1\"/>\n").arg(QLatin1String(equation));
    head += QStringLiteral("\t</v:formulas>\n\t<v:path o:extrusionok=\"f\" gradientshapeok=\"t\" o:connecttype=\"rect\"/>\n"
                           "\t<o:lock v:ext=\"edit\" aspectratio=\"t\"/>\n\t</v:shapetype>\n<![endif]-->\n\n");
    return head;
}

} // namespace

// Only the comments option is given a default value here, and it is on.
DocumentExportWordHtml::DocumentExportWordHtml()
    : DocumentPluginWithOptions(kWordHtmlExportClassName, Dictionary::create({{kWordHtmlIncludesNotesKey, true}}), wordHtmlExportControls())
{
}

QString DocumentExportWordHtml::displayName() const
{
    return localizedDisplayName(kWordHtmlExportClassName, QStringLiteral("Word HTML"));
}

QString DocumentExportWordHtml::exportFolderForPath(const QString& path)
{
    // Only the last path component is cleaned for use as a file name; the directory in front of it
    // is kept as it is. A path without a slash gives the cleaned name alone.
    const QFileInfo info(path);
    const QString name = word_stringReplacingCharactersInStringForFilename(info.fileName());
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? name : path.left(slash + 1) + name;
}

void DocumentExportWordHtml::recursiveCreateTextWithString(
    Texts& texts, const Ref<Array>& nodes, const Ref<Dictionary>& items, qint64 level) const
{
    // Items without descendants end the recursion here, so the call at the end of the loop needs
    // no test of its own.
    if (!nodes)
        return;
    const bool notes = controlState(kWordHtmlIncludesNotesKey).toBool();
    const bool clickToSave = controlState(kWordHtmlClickToSaveImageKey).toBool();
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Value id = node ? node->objectForKey(QStringLiteral("ID")) : Value();
        // A node whose item cannot be found ends the loop over its siblings; the levels above
        // carry on with their own lists.
        const Ref<Dictionary> item = itemOfNode(entry, items);
        if (!item)
            break;
        auto itemValue = [&item](const QString& key) { return objectForKey(key, FieldItem, item); };
        // Remembers the deepest level written, from which documentHead later decides how many
        // paragraph classes to define.
        texts.maxLevel = std::max(texts.maxLevel, level);
        QString& body = texts.body;
        // The tabs only indent the HTML source to mirror the outline.
        body += QString(qsizetype(level), u'\t');
        if (itemValue(QStringLiteral("page break")).toBool())
            body += QStringLiteral("\n<br clear=ALL style='page-break-before:always'>\n\n");
        // An item's own CSS goes to style.css, while the list rules collected further down go into
        // the page's head. The CSS is appended after the arg call, so percent signs in it are left
        // alone.
        if (const QString css = itemValue(QStringLiteral("CSS")).toString(); !css.isEmpty())
            texts.css += QStringLiteral("/* item %1 -------------------- */\n\n").arg(id.toUInt64()) + css;

        const QString className = xml_escapedText(itemValue(QStringLiteral("CSS class name")).toString());
        const double handleX = itemValue(QStringLiteral("handle frame")).toRect().x();
        const double textX = itemValue(QStringLiteral("text frame")).toRect().x();
        const QRectF labelFrame = itemValue(QStringLiteral("label frame")).toRect();
        // The margin is the text's position less the gap between handle and label. With the handle
        // at 10, the label at 14 and the text at 40, the gap is 4 and the offset 36. The comment
        // paragraph below subtracts the same gap, so both stay aligned with each other.
        const double offset = textX - (labelFrame.x() - handleX);
        const Ref<Dictionary> cache = itemValue(QStringLiteral("style sheets cache")).toDictionary();
        const Ref<Dictionary> labelRules = cache ? cache->dictionaryForKey(FieldLabel) : nullptr;

        QString style;
        const Ref<Dictionary> listRule = labelRules ? labelRules->dictionaryForKey(FormatListStyleType) : nullptr;
        const int listStyle = listRule ? listRule->integerForKey(RuleValue) : 0;
        // The list form needs a label that takes up width, a list rule with content and a style
        // that listDefinition knows. Everything else falls through to the plain margin below.
        if (labelFrame.width() > 0 && listRule && !listRule->isEmpty()
            && ((listStyle >= 1 && listStyle <= 11) || listStyle == -1)) {
            const QString serial = nameOf(listRule->objectForKey(RuleSerialNumber));
            const qint64 listLevel = level - listRule->objectForKey(RuleBias).toInt64();
            // The negative indent pulls the first line back by the full margin, so the label hangs
            // to the left of the text, and the tab stop at the same offset brings the text back to
            // the margin. An offset of 36 gives a margin of 36px, an indent of -36px and a tab
            // stop at 36px.
            style = QString::asprintf(" style='margin-left:%.0fpx; text-indent:%.0fpx; mso-text-indent-alt:%.0fpx; mso-list:l",
                        offset, -offset, -labelFrame.width())
                + xml_escapedText(serial) + QString::asprintf(" level%lld lfo1; tab-stops:list %.0fpx'", listLevel, offset);
            // Each list is defined once, by the first item that uses its serial; alignment and
            // font of later items with the same serial have no effect on it. The blank and brace
            // in the search text keep list 1 from being mistaken for list 11 or for one of its own
            // level rules.
            if (!texts.labelCss.contains(QStringLiteral("@list l%1 {\n").arg(cssStringText(serial)))) {
                const Ref<Dictionary> alignRule = labelRules->dictionaryForKey(FormatTextAlign);
                const std::uint64_t alignment = alignRule ? alignRule->objectForKey(RuleValue).toUInt64() : 0;
                const QString position = alignment == 1 ? QStringLiteral("right")
                    : alignment == 2                    ? QStringLiteral("center")
                                                        : QStringLiteral("left");
                const Ref<Dictionary> fontRule = labelRules->dictionaryForKey(CompiledFont);
                // The font is optional at each step, from the rule through its attributes to the
                // font itself. If one is missing, the name passed on is empty and listDefinition
                // leaves out the font line.
                const Ref<Dictionary> fontAttributes = fontRule ? fontRule->dictionaryForKey(RuleValue) : nullptr;
                const auto font = fontAttributes ? fontAttributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
                texts.labelCss += listDefinition(listStyle, cssStringText(serial), position,
                    listRule->dictionaryForKey(RuleListStyle), font ? font->fontName() : QString());
            }
        }
        // An empty style means that the item got no list form, so it is only indented.
        if (style.isEmpty())
            style = QString::asprintf(" style='margin-left:%.0fpx'", offset);

        // The class name is already escaped for the attribute. All three parts go in through one
        // arg call, which replaces them in a single pass, so a percent sign in the class name is
        // not taken for a placeholder. The two elements opened here are closed after the heading.
        if (!className.isEmpty())
            body += QStringLiteral("<div class=\"%1-%2\"><div class=\"%1-%3\">").arg(className, FieldItem, FieldText);
        // Levels 0 to 5 become h1 to h6, and level 6 starts the paragraphs with class MsoHeading7.
        // The closing tag below repeats this test and must change together with it.
        if (level <= 5)
            body += QStringLiteral("<h%1%2>").arg(QString::number(level + 1), style);
        else
            body += QStringLiteral("<p%1 class=MsoHeading%2>").arg(style, QString::number(level + 1));
        if (const auto text = objectForKey(QStringLiteral("description"), FieldText, item).as<AttributedString>())
            body += stringForWordHtmlFromAttributedString(
                text, cache, FieldText, texts.folder, texts.css, texts.fileList, clickToSave);
        body += level <= 5 ? QStringLiteral("</h%1>").arg(level + 1) : QStringLiteral("</p>");
        if (!className.isEmpty())
            body += QStringLiteral("</div></div>");
        body += u'\n';

        if (notes) {
            const auto comment = objectForKey(QStringLiteral("description"), FieldComment, item).as<AttributedString>();
            // Empty comments are skipped, so they leave no blank paragraph behind.
            if (comment && comment->length() > 0) {
                body += QString(qsizetype(level + 1), u'\t');
                if (!className.isEmpty())
                    body += QStringLiteral("<div class=\"%1-%2\">").arg(className, FieldComment);
                body += QString::asprintf("<p class=\"MsoNormal\" style='margin-left:%.0fpx'>",
                    itemValue(QStringLiteral("comment frame")).toRect().x() - (labelFrame.x() - handleX));
                body += stringForWordHtmlFromAttributedString(
                    comment, cache, FieldComment, texts.folder, texts.css, texts.fileList, clickToSave);
                body += QStringLiteral("</p>");
                if (!className.isEmpty())
                    body += QStringLiteral("</div>");
                body += u'\n';
            }
        }
        recursiveCreateTextWithString(texts, node->arrayForKey(QStringLiteral("descendants")), items, level + 1);
    }
}

bool DocumentExportWordHtml::writeFolder(const QString& folder, const QString& finalFolder,
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    // The folder's own name without its last suffix names the page, the .files folder and the
    // title, so a folder Plan.v2.doc gives Plan.v2. The caller must therefore pass a folder that
    // already bears the final name.
    const QString base = QFileInfo(folder).completeBaseName();
    // The order counts, because mkdir does not create missing parents and the folder itself has to
    // come first. It also reports failure for a directory that exists, so the folder must not be
    // there yet.
    for (const QString& path : {folder, QStringLiteral("%1/%2.files").arg(folder, base), folder + QStringLiteral("/attachments")}) {
        if (!QDir().mkdir(path)) {
            ADVANCED_LOG("%@", QStringLiteral("The folder \u201c%1\u201d could not be created.").arg(path));
            // The log gets the real path in the staging area, but the user is told the name of the
            // destination, the only one they know. finalFolder serves no other purpose here.
            setLastError(QStringLiteral("The folder \u201c%1\u201d could not be created.").arg(QFileInfo(finalFolder).fileName()));
            return false;
        }
    }

    Texts texts;
    texts.folder = folder;
    ADVANCED_LOG("[Word HTML export] 3");
    // The body rule is left open for the optional background colour and closed afterwards. The
    // colour is written without a semicolon, which CSS allows only for the last declaration, so
    // another one added after it would need one in front.
    texts.css = QStringLiteral("body {\n\tpadding: 0px;\n\tmargin: 0px;\n");
    if (attributes && attributes->objectForKey(QStringLiteral("document.background_color")).as<Color>())
        texts.css += QStringLiteral("\tbackground-color: #")
            + hexOfColorValue(attributes->objectForKey(QStringLiteral("document.background_color")));
    texts.css += QStringLiteral("}\n\n");
    ADVANCED_LOG("[Word HTML export] 4");
    if (attributes && attributes->boolForKey(QStringLiteral("document.use_alternating_row_colors"))) {
        texts.css += QStringLiteral("/* alternating row colors --------------------------------------- */\n\n");
        texts.css += QStringLiteral(".alt_row_1 {\n\tbackground: #%1;\n}\n\n")
                         .arg(hexOfColorValue(attributes->objectForKey(QStringLiteral("_alternating row color 0"))));
        texts.css += QStringLiteral(".alt_row_2 {\n\tbackground: #%1;\n}\n\n")
                         .arg(hexOfColorValue(attributes->objectForKey(QStringLiteral("_alternating row color 1"))));
    }

    ADVANCED_LOG("[Word HTML export] 5");
    // Missing input is replaced by empty collections, so the walk writes nothing but the page,
    // style sheet and file list are still produced.
    const Ref<Array> records = outline ? outline : Array::create();
    const Ref<Dictionary> allItems = items ? items : Dictionary::create();
    const Ref<Dictionary> first = records->isEmpty() ? nullptr : records->objectAtIndex(0).toDictionary();
    const Ref<Array> firstDescendants = first ? first->arrayForKey(QStringLiteral("descendants")) : nullptr;
    const Value showRoot = attributes ? attributes->objectForKey(QStringLiteral("document.show_root_item")) : Value();
    // The root is hidden only when the attribute is present and false and the root has a
    // descendants array. If the attribute is missing the root is shown. When it is hidden, its
    // children are walked from level 0 and so become the h1 headings.
    const bool rootHidden = !showRoot.isNil() && !showRoot.toBool() && firstDescendants;
    // The root's CSS is added as the document's style sheet even when the root itself is hidden.
    // Items are keyed by the decimal text of their ID, hence the conversion.
    if (first) {
        const Value rootId = first->objectForKey(QStringLiteral("ID"));
        const Ref<Dictionary> root = rootId.isNil() ? nullptr : allItems->dictionaryForKey(QString::number(rootId.toUInt64()));
        if (const QString css = objectForKey(QStringLiteral("CSS"), FieldItem, root).toString(); !css.isEmpty())
            texts.css += QStringLiteral("/* document style sheets --------------------------------------- */\n\n") + css;
    }
    ADVANCED_LOG("[Word HTML export] 6");
    const Ref<Array> walked = rootHidden ? firstDescendants : records;
    ADVANCED_LOG("[Word HTML export] 7");
    // The file list is opened here, before the walk that hands it to the text conversion, and
    // closed only when it is about to be written.
    texts.fileList = QStringLiteral("<xml xmlns:o=\"urn:schemas-microsoft-com:office:office\">\n")
        + QStringLiteral("<o:MainFile HRef=\"::%1.doc\"/>\n").arg(xml_escapedText(base));
    ADVANCED_LOG("[Word HTML export] 8");
    recursiveCreateTextWithString(texts, walked, allItems, 0);
    ADVANCED_LOG("[Word HTML export] 9");

    // The head has to be built after the walk, since it needs the finished list rules and the
    // deepest level.
    const QString html = documentHead(base, attributes, texts.labelCss, texts.maxLevel)
        + QStringLiteral("</head>\n\n<body>\n\n<div class=Section1 style='layout-grid:20.0pt'>\n\n") + texts.body
        + QStringLiteral("\n</div>\n\n\n</body>\n</html>\n");
    ADVANCED_LOG("[Word HTML export] 12");
    // The three files are written one after the other, and the first failure ends the export. What
    // has been written by then lies in the staging folder and is never swapped in.
    bool written = writeUtf8(QStringLiteral("%1/%2.doc").arg(folder, base), html);
    ADVANCED_LOG("[Word HTML export] 13,\t%d", int(written));
    if (!written)
        return false;
    written = writeUtf8(folder + QStringLiteral("/style.css"), texts.css);
    ADVANCED_LOG("[Word HTML export] 14,\t%d", int(written));
    if (!written)
        return false;
    texts.fileList += QStringLiteral("<o:File HRef=\"filelist.xml\"/>\n</xml>\n");
    written = writeUtf8(QStringLiteral("%1/%2.files/filelist.xml").arg(folder, base), texts.fileList);
    ADVANCED_LOG("[Word HTML export] 15,\t%d", int(written));
    return written;
}

bool DocumentExportWordHtml::exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
    const Ref<Dictionary>& attributes)
{
    // Clearing the message first lets the test after writeFolder tell whether that method left a
    // specific error or the general one is needed.
    setLastError({});
    ADVANCED_LOG("[Word HTML export] 1,\t%@", path);
    const QString folder = exportFolderForPath(path);
    ADVANCED_LOG("[Word HTML export] 2,\t%@", folder);
    const QFileInfo target(folder);
    // The folder is made beside the destination under the same name and swapped in only when
    // complete, so a failed export leaves what stood there before.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral("-XXXXXX"));
    if (!staging.isValid()) {
        ADVANCED_LOG("%@", staging.errorString());
        setLastError(QStringLiteral("The folder \u201c%1\u201d could not be created.").arg(target.fileName()));
        return false;
    }
    // The folder inside the staging area carries the final name because writeFolder derives the
    // file names and the title from it. For a destination /docs/Plan the files are written to a
    // folder Plan inside /docs/.Plan- with a random ending.
    const QString staged = staging.filePath(target.fileName());
    // On each return, successful or not, the temporary directory's destructor removes the staging
    // area with whatever is still in it.
    if (!writeFolder(staged, folder, items, outline, attributes)) {
        if (lastErrorDescription().isEmpty())
            setLastError(QStringLiteral("The files of \u201c%1\u201d could not be written.").arg(target.fileName()));
        return false;
    }
    // What stood there is left in the staging folder, which goes with it.
    if (!swapIntoPlace(staged, folder, staging.filePath(QStringLiteral("previous")))) {
        setLastError(QStringLiteral("\u201c%1\u201d could not be replaced.").arg(target.fileName()));
        return false;
    }
    return true;
}

} // namespace ziv
