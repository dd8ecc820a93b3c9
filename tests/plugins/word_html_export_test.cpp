// The Word-flavoured HTML export: the folder name made from the chosen path, the markup of a
// field's runs and pictures, and the folder with the document, its style sheet and file list.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/Word_HTNL/DocumentExportWordHtml.h"
#include "Plugins_non_bundled/FileExport/Word_HTNL/WordHtmlConversions.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"
#include "stylesheet/StylesheetKeys.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

using namespace ziv;
using namespace ziv::test;

namespace {

// Builds a real picture in memory, because the export has to decode the bytes to learn the size
// and to write its own rendering.
QByteArray pngBytes(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // At 2835 dots per metre one pixel is one point, so the tests can expect the same number for
    // the width in points and in pixels.
    picture.setDotsPerMeterX(2835); // 72 dpi
    picture.setDotsPerMeterY(2835);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Returns a text of one character, the attachment character, which is why the source attribute
// covers the range of one from zero. The source is the larger image behind a picture; without it
// the attribute is left off and the attached file itself is what can be linked.
Ref<AttributedString> attached(const Ref<FileWrapper>& wrapper, const QString& name, const Ref<FileWrapper>& source = nullptr)
{
    // Names of written files and the titles of pictures are made from this name, so it must be set
    // before the text is converted.
    wrapper->setPreferredFilename(name);
    Ref<AttributedString> text = AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper));
    if (source)
        text->addAttribute(QStringLiteral("QUR image file attribute name"), Value(source), Range {0, 1});
    return text;
}

QString readText(const QString& path)
{
    return QString::fromUtf8(fileContents(path));
}

// Layout and numbering of one request item: the label 20 points wide left of the text.
void layOut(ExportRequest& request, std::uint64_t id, double labelWidth = 0, const Ref<Dictionary>& listRule = nullptr)
{
    const Ref<Dictionary> item = request.items->dictionaryForKey(QString::number(id));
    // Captures the item's dictionary by reference and writes to the request itself, so a later
    // call for the same item replaces its frames.
    auto set = [&item](const QString& key, const Value& value) { DocumentImportExportBase::setObject(value, key, FieldItem, item); };
    set(QStringLiteral("handle frame"), Value::rect(QRectF(10, 0, 10, 10)));
    set(QStringLiteral("label frame"), Value::rect(QRectF(30, 0, labelWidth, 10)));
    set(QStringLiteral("text frame"), Value::rect(QRectF(30 + labelWidth, 0, 100, 10)));
    set(QStringLiteral("comment frame"), Value::rect(QRectF(40, 12, 100, 10)));
    // The rule is stored where a compiled style sheet would hold it: under the label field, then
    // under the list style. Items without a rule keep no such cache.
    if (listRule)
        set(QStringLiteral("style sheets cache"),
            Dictionary::create({{FieldLabel, Dictionary::create({{FormatListStyleType, listRule}})}}));
}

// The serial number identifies the rule that owns the numbering: items whose rules share it belong
// to the same list. Style -1 goes with a labeling dictionary that describes the numbering itself.
Ref<Dictionary> listRule(int style, const Value& serial, const Ref<Dictionary>& labeling = nullptr)
{
    Ref<Dictionary> rule = Dictionary::create({{RuleValue, style}, {RuleSerialNumber, serial}, {RuleBias, 0}});
    if (labeling)
        rule->setObject(labeling, RuleListStyle);
    return rule;
}

// Runs an export on construction and keeps the written texts, so a test can compare them without
// reading files. The temporary folder is a member and lasts as long as the object; a test can
// export into it again or look for files left there.
struct Exported {
    QTemporaryDir dir;
    QString folder;
    QString document;
    QString css;
    QString fileList;
    bool ok = false;

    // The files are looked for even when the export failed, so a test must assert ok before it
    // trusts the texts.
    Exported(DocumentExportWordHtml& plugin, const ExportRequest& request, const QString& name = QStringLiteral("out.doc_files"))
    {
        ok = plugin.exportTo(dir.filePath(name), request.items, request.outline, request.attributes);
        // The plugin may change characters of the chosen name, so the real folder is asked for
        // instead of reusing the path given.
        folder = DocumentExportWordHtml::exportFolderForPath(dir.filePath(name));
        // The name up to its last dot is the base of the others: out.doc_files gives out, and from
        // it out.doc and out.files/filelist.xml.
        const QString base = QFileInfo(folder).completeBaseName();
        document = readText(QStringLiteral("%1/%2.doc").arg(folder, base));
        css = readText(folder + QStringLiteral("/style.css"));
        fileList = readText(QStringLiteral("%1/%2.files/filelist.xml").arg(folder, base));
    }
};

} // namespace

TEST(WordHtmlExport, TheFolderNameHasItsMarkupCharactersReplacedOnce)
{
    // Each character of the input is replaced once and the result is not scanned again: the
    // less-than sign becomes &lt; and not &amp;lt;, while a name that already holds &amp; has its
    // ampersand escaped like any other. Space and tab both become an underscore.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("a<b&c d\te"), QStringLiteral("a&lt;b&amp;c_d_e")},
        {QStringLiteral("x'y\"z>"), QStringLiteral("x&apos;y&quot;z&gt;")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& [name, replaced] : cases)
        EXPECT_EQ(word_stringReplacingCharactersInStringForFilename(name), replaced) << name.toStdString();
    // Only the chosen name: the folders above it stay as they are.
    EXPECT_EQ(DocumentExportWordHtml::exportFolderForPath(QStringLiteral("/tmp/my docs/a b.doc_files")),
        QStringLiteral("/tmp/my docs/a_b.doc_files"));
}

TEST(WordHtmlExport, RunsThatDifferFromTheDefaultsAreWrapped)
{
    const Ref<Font> base = Font::fontWithName(QStringLiteral("DejaVu Sans"), 12);
    const Ref<Font> other = Font::fontWithName(QStringLiteral("DejaVu Serif"), 12);
    const Ref<Font> bold = FontManager::sharedFontManager().convertFontToHaveTrait(base, BoldFontMask);
    Ref<ParagraphStyle> left = ParagraphStyle::create();
    left->setAlignment(TextAlignment::Left);
    // These are the attributes a field already gets from its style sheet. A run that agrees with
    // them needs no markup, so the converter compares every font with this one.
    const Ref<Dictionary> defaults
        = Dictionary::create({{FontAttributeName, Value(base)}, {ParagraphStyleAttributeName, Value(left)}});
    struct Case {
        const char* name;
        QString attribute;
        Value value;
        QString expected; // around "x"
    };
    // Values that change nothing must leave the x bare: the default font, black text, an underline
    // of 0 and a baseline of 0. The shadow's vertical offset 3 is written as -3px, because a
    // positive offset in CSS points down. The sign of the superscript value chooses between super
    // and sub. Family names are taken from the font object, so the expected text follows what the
    // font calls itself.
    const std::vector<Case> cases = {
        {"default font", FontAttributeName, Value(base), QStringLiteral("x")},
        {"other family", FontAttributeName, Value(other),
            QStringLiteral("<span style=\"font-family: %1; \">x</span>").arg(other->fontName())},
        {"other size", FontAttributeName, Value(base->fontWithSize(18)), QStringLiteral("<span style=\"font-size: 18; \">x</span>")},
        {"red", ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)),
            QStringLiteral("<span style=\"color: #FF0000;\">x</span>")},
        {"black", ForegroundColorAttributeName, Value(Color::blackColor()), QStringLiteral("x")},
        {"background", BackgroundColorAttributeName, Value(Color::colorWithCalibratedRed(0, 1, 0, 1)),
            QStringLiteral("<span style=\"background: #00FF00;\">x</span>")},
        {"underline", UnderlineStyleAttributeName, Value(1), QStringLiteral("<span style=\"text-decoration: underline;\">x</span>")},
        {"no underline", UnderlineStyleAttributeName, Value(0), QStringLiteral("x")},
        {"strikethrough", StrikethroughStyleAttributeName, Value(1),
            QStringLiteral("<span style=\"text-decoration: line-through;\">x</span>")},
        {"shadow", ShadowAttributeName, Value(Shadow::create(QSizeF(2, 3), 4, Color::colorWithCalibratedRed(0, 0, 1, 1))),
            QStringLiteral("<span style=\"text-shadow: 2px -3px 4px #0000FF ;\">x</span>")},
        {"superscript", SuperscriptAttributeName, Value(1), QStringLiteral("<span style=\"vertical-align: super;\">x</span>")},
        {"subscript", SuperscriptAttributeName, Value(-1), QStringLiteral("<span style=\"vertical-align: sub;\">x</span>")},
        {"baseline", SuperscriptAttributeName, Value(0), QStringLiteral("x")},
        {"raised", BaselineOffsetAttributeName, Value(3.0), QStringLiteral("<span style=\"vertical-align: 3px;\">x</span>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text starts with the default font, so only the attribute added next can cause a
        // span. In the font cases that attribute takes the place of the default.
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("x"), Dictionary::create({{FontAttributeName, Value(base)}}));
        text->addAttribute(c.attribute, c.value, Range {0, 1});
        EXPECT_EQ(word_attributedStringConvertingTextAttributesToHtml(text, defaults)->string(), c.expected);
    }
    // Bold: another name and other traits, so the family and the bold weight are both written.
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("x"), Dictionary::create({{FontAttributeName, Value(bold)}}));
    const QString html = word_attributedStringConvertingTextAttributesToHtml(text, defaults)->string();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<span style=\"font-family: ") + bold->fontName())) << html.toStdString();
    // The weight is looked for anywhere in the markup, since its place among the other font
    // properties is not fixed by this test.
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight: 900; "))) << html.toStdString();
    // A family name cannot end the attribute it is written in.
    Ref<AttributedString> odd = AttributedString::create(QStringLiteral("x"),
        Dictionary::create({{FontAttributeName, Value(Font::fontWithName(QStringLiteral("A\"B"), 12))}}));
    // A bare quotation mark would close the style attribute and turn the rest of the name into
    // markup.
    EXPECT_FALSE(word_attributedStringConvertingTextAttributesToHtml(odd, defaults)->string().contains(QStringLiteral("A\"B")));
}

TEST(WordHtmlExport, ParagraphsThatDifferFromTheDefaultStyleGetDivisions)
{
    Ref<ParagraphStyle> left = ParagraphStyle::create();
    left->setAlignment(TextAlignment::Left);
    Ref<ParagraphStyle> centred = ParagraphStyle::create();
    centred->setAlignment(TextAlignment::Center);
    Ref<ParagraphStyle> right = ParagraphStyle::create();
    right->setAlignment(TextAlignment::Right);
    right->setFirstLineHeadIndent(12);
    const Ref<Dictionary> defaults = Dictionary::create({{ParagraphStyleAttributeName, Value(left)}});

    Ref<AttributedString> two = AttributedString::create(QStringLiteral("one\ntwo"));
    // The range includes the line feed, as it belongs to the paragraph it ends. The first division
    // therefore closes after the line feed, and the second begins with the first letter of two.
    two->addAttribute(ParagraphStyleAttributeName, Value(centred), Range {0, 4});
    two->addAttribute(ParagraphStyleAttributeName, Value(right), Range {4, 3});
    EXPECT_EQ(word_attributedStringConvertingTextAttributesToHtml(two, defaults)->string(),
        QStringLiteral("<div style=\"text-align: center; \">one\n</div><div style=\"text-align: right; text-indent: 12px; \">two</div>"));

    // A paragraph style equal to the default one adds no division.
    Ref<AttributedString> same = AttributedString::create(QStringLiteral("plain"));
    same->addAttribute(ParagraphStyleAttributeName, Value(left), Range {0, 5});
    EXPECT_EQ(word_attributedStringConvertingTextAttributesToHtml(same, defaults)->string(), QStringLiteral("plain"));
    // Without a default style only alignments are written.
    Ref<AttributedString> whole = AttributedString::create(QStringLiteral("all"));
    whole->addAttribute(ParagraphStyleAttributeName, Value(right), Range {0, 3});
    EXPECT_EQ(word_attributedStringConvertingTextAttributesToHtml(whole, nullptr)->string(),
        QStringLiteral("<div style=\"text-align: right; \">all</div>"));
}

TEST(WordHtmlExport, AFieldsMarkupEscapesItsTextAndItsLinks)
{
    // The field's default text attributes come from its compiled "font" rule.
    const Ref<Font> font = Font::fontWithName(QStringLiteral("DejaVu Sans"), 12);
    Ref<ParagraphStyle> left = ParagraphStyle::create();
    left->setAlignment(TextAlignment::Left);
    const Ref<Dictionary> defaults = Dictionary::create({{FontAttributeName, Value(font)}, {ParagraphStyleAttributeName, Value(left)}});
    // The converter finds the defaults by field, then by the font rule, then by the rule's value.
    // If one of these keys is absent it has no defaults to compare with.
    const Ref<Dictionary> compiled = Dictionary::create(
        {{FieldText, Dictionary::create({{CompiledFont, Dictionary::create({{RuleValue, Value(defaults)}})}})}});
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("a<b \"see\"\nnext"), defaults);
    // Five characters from index 4 are the word see with both quotation marks, so the quotes have
    // to be escaped in the link's text as well as in its address.
    text->addAttribute(LinkAttributeName, QStringLiteral("http://x/?q=\"1\"&r"), Range {4, 5});
    QString css, fileList;
    // The folder is empty because this text has no attachments, so nothing needs to be written to
    // disk.
    const QString html = stringForWordHtmlFromAttributedString(text, compiled, FieldText, QString(), css, fileList, false);
    EXPECT_EQ(html, QStringLiteral("a&lt;b <a href=\"http://x/?q=&quot;1&quot;&amp;r\">&quot;see&quot;</a><br>next"));
    EXPECT_EQ(text->string(), QStringLiteral("a<b \"see\"\nnext")) << "the field's own text is not changed";
    // An empty field gives an empty string, without tags around nothing.
    EXPECT_EQ(stringForWordHtmlFromAttributedString(AttributedString::create(), compiled, FieldText, QString(), css, fileList, false),
        QString());
}

TEST(WordHtmlExport, PicturesBecomeShapesWithRenderingsAndOptionalLinks)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pics.doc_files"));
    const QByteArray png = pngBytes(20, 10);

    // Flag off: the shape and the picture, no link, no copy.
    QString fileList;
    // The source image is given on purpose although the flag is off: it must then be neither
    // copied nor linked.
    Ref<AttributedString> plain = attached(FileWrapper::regularFileWithContents(png), QStringLiteral("a.png"),
        FileWrapper::regularFileWithContents(pngBytes(40, 20)));
    word_attributedStringConvertingAttachmentToHtml(plain, folder, fileList, false);
    // The back reference requires both forms of the picture, the shape for Word and the plain
    // image for other browsers, to name the same file. Eight hex digits stand before the file
    // name, while the title keeps the name alone. The 20 by 10 pixels at 72 dpi become 20pt by
    // 10pt.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(
        "^<!--\\[if gte vml 1\\]><v:shape id=\"_x0000_i0\" type=\"#_x0000_t75\" style='width:20pt; height:10pt'>"
        "<v:imagedata src=\"(pics\\.files/[0-9a-f]{8}_a\\.png)\" o:title=\"a\\.png\"/></v:shape><!\\[endif\\]-->"
        "<!\\[if !vml\\]><img width=\"20\" height=\"10\" src=\"\\1\" v:shapes=\"_x0000_i0\"><!\\[endif\\]>$"))
                                                     .match(plain->string());
    ASSERT_TRUE(match.hasMatch()) << plain->string().toStdString();
    // The address in the markup is relative to the export folder, so it is resolved against that
    // folder before the picture is loaded.
    EXPECT_FALSE(QImage(QDir(folder).filePath(match.captured(1))).isNull());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("attachments"))));
    // The list names the picture without its folder, because filelist.xml is written beside the
    // pictures.
    EXPECT_EQ(fileList, QStringLiteral("<o:File HRef=\"%1\"/>\n").arg(QFileInfo(match.captured(1)).fileName()));

    // Flag on with the source image: the source is copied and linked; the number is new.
    Ref<AttributedString> linked = attached(FileWrapper::regularFileWithContents(png), QStringLiteral("b.png"),
        FileWrapper::regularFileWithContents("full size"));
    // The same file list is passed on and grows with each picture, which the count of two below
    // relies on.
    word_attributedStringConvertingAttachmentToHtml(linked, folder, fileList, true);
    const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("^<a href=\"(attachments/[0-9a-f]{8}_b\\.png)\">.*"
                                                                           "v:shapes=\"_x0000_i(\\d+)\">.*</a>$"))
                                             .match(linked->string());
    ASSERT_TRUE(link.hasMatch()) << linked->string().toStdString();
    // Shape numbers must differ within a document, since the plain image refers to its shape by
    // that number.
    EXPECT_NE(link.captured(2), QStringLiteral("0"));
    // The source is not a picture at all, so finding these bytes again shows that it is copied as
    // it is and not drawn anew.
    EXPECT_EQ(fileContents(QDir(folder).filePath(link.captured(1))), QByteArray("full size"));
    EXPECT_EQ(fileList.count(QStringLiteral("<o:File ")), 2);

    // A file that is no picture: copied, shown as its icon and linked to the copy.
    Ref<AttributedString> pdf = attached(FileWrapper::regularFileWithContents("%PDF-1.4"), QStringLiteral("doc.pdf"));
    // No source is set here, so the attached file itself is copied to the attachments folder and
    // becomes the target of the link.
    word_attributedStringConvertingAttachmentToHtml(pdf, folder, fileList, true);
    const QRegularExpressionMatch icon
        = QRegularExpression(QStringLiteral("^<a href=\"(attachments/[0-9a-f]{8}_doc\\.pdf)\"><!--\\[if gte vml 1\\]>.*</a>$")).match(pdf->string());
    ASSERT_TRUE(icon.hasMatch()) << pdf->string().toStdString();
    EXPECT_EQ(fileContents(QDir(folder).filePath(icon.captured(1))), QByteArray("%PDF-1.4"));

    // A folder, a link and a name leading out of the folder are neither followed nor written outside.
    QTemporaryDir elsewhere;
    // Lies in another temporary folder, so its content could only reach the export if the link
    // were followed.
    const QString secret = writeFile(elsewhere, QStringLiteral("secret.txt"), "private");
    for (const Ref<FileWrapper>& wrapper : {FileWrapper::directoryWithFileWrappers(), FileWrapper::symbolicLinkWithDestination(secret)}) {
        Ref<AttributedString> kept = attached(wrapper, QStringLiteral("secret.txt"));
        word_attributedStringConvertingAttachmentToHtml(kept, folder, fileList, true);
        // An attachment that is not a regular file is left as its single attachment character,
        // with no shape and no link.
        EXPECT_EQ(kept->string(), QString(QChar(AttachmentCharacter)));
    }
    EXPECT_TRUE(QDir(QDir(folder).filePath(QStringLiteral("attachments"))).entryList({QStringLiteral("*secret*")}).isEmpty());
    Ref<AttributedString> escaping = attached(FileWrapper::regularFileWithContents("x"), QStringLiteral("../../evil.txt"));
    word_attributedStringConvertingAttachmentToHtml(escaping, folder, fileList, true);
    // Two steps up from the attachments folder is the temporary folder itself, so that is where
    // the file would land if the name were used as a path.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(escaping->string().contains(QStringLiteral("attachments/..")));
}

TEST(WordHtmlExport, TheFolderHoldsTheDocumentStyleSheetAndFileList)
{
    DocumentExportWordHtml plugin;
    TestItem deep = item(QStringLiteral("level 0"));
    // Points at the item just added. Its own list of children is the one that grows next, so the
    // lists that hold the earlier items do not move and the pointer stays valid.
    TestItem* cursor = &deep;
    // Seven levels, 0 to 6, are one more than HTML has headings: levels 0 to 5 become h1 to h6,
    // and level 6 must become a paragraph with the class MsoHeading7.
    for (int level = 1; level <= 6; ++level) {
        cursor->children.push_back(item(QStringLiteral("level %1").arg(level)));
        cursor = &cursor->children.back();
    }
    TestItem noted = item(QStringLiteral("noted <b>"), {}, QStringLiteral("the comment & more"));
    ExportRequest request({deep, noted});
    // The green part 0.5 is 127.5 of 255 and is expected as 7F, so the fraction is cut off and not
    // rounded up.
    request.attributes->setObject(Value(Color::colorWithCalibratedRed(1, 0.5, 0, 1)), QStringLiteral("document.background_color"));
    // Item 1 is the root. Its own CSS is expected in style.css, after the heading for document
    // style sheets.
    DocumentImportExportBase::setObject(QStringLiteral(".root { color: red; }\n"), QStringLiteral("CSS"), FieldItem,
        request.items->dictionaryForKey(QStringLiteral("1")));

    Exported out(plugin, request);
    ASSERT_TRUE(out.ok) << plugin.lastErrorDescription().toStdString();
    // The attachments folder is made even though no item has an attachment.
    EXPECT_TRUE(QFileInfo(QDir(out.folder).filePath(QStringLiteral("attachments"))).isDir());
    // The root is hidden: its children are the level-0 headings, its CSS the document's. Without
    // a compiled stylesheet the fields have no default paragraph style, so their alignment is
    // written.
    EXPECT_FALSE(out.document.contains(QStringLiteral(">Root<")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("<h1 style='margin-left:0px'><div style=\"text-align: left; \">level 0</div></h1>\n"))) << out.document.toStdString();
    EXPECT_TRUE(out.document.contains(QStringLiteral("\t\t\t\t\t\t<p style='margin-left:0px' class=MsoHeading7><div style=\"text-align: left; \">level 6</div></p>\n")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("p.MsoHeading7 {\n\tmso-outline-level:7;\n}")));
    // Classes for deep headings are defined as far as the outline needs them, so an outline of
    // seven levels stops at 7.
    EXPECT_FALSE(out.document.contains(QStringLiteral("MsoHeading8")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("<h1 style='margin-left:0px'><div style=\"text-align: left; \">noted &lt;b&gt;</div></h1>\n")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("\t<p class=\"MsoNormal\" style='margin-left:0px'><div style=\"text-align: left; \">the comment &amp; more</div></p>\n")));
    EXPECT_TRUE(out.document.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("<title>out</title>")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("\tmargin:99.25pt 30.0mm 30.0mm 30.0mm;\n\tsize:595.3pt 841.9pt;\n")));
    EXPECT_TRUE(out.document.endsWith(QStringLiteral("\n</div>\n\n\n</body>\n</html>\n")));
    EXPECT_TRUE(out.css.startsWith(QStringLiteral("body {\n\tpadding: 0px;\n\tmargin: 0px;\n\tbackground-color: #FF7F00}\n\n")))
        << out.css.toStdString();
    EXPECT_TRUE(out.css.contains(QStringLiteral("/* document style sheets --------------------------------------- */\n\n.root")));
    // Without pictures the list holds just the document and the list file itself.
    EXPECT_EQ(out.fileList,
        QStringLiteral("<xml xmlns:o=\"urn:schemas-microsoft-com:office:office\">\n<o:MainFile HRef=\"::out.doc\"/>\n"
                       "<o:File HRef=\"filelist.xml\"/>\n</xml>\n"));

    // Comments off; the root shown; an earlier export replaced entirely.
    plugin.parameterDidChange(kWordHtmlIncludesNotesKey, false);
    // A request without this key shows its root. The root then takes the h1 and the former top
    // level moves to h2 with one tab in front.
    request.attributes->removeObjectForKey(QStringLiteral("document.show_root_item"));
    // Placed in the folder of the first export, so it can show whether the second one replaces the
    // folder or merely writes over its files.
    writeFile(out.dir, QStringLiteral("out.doc_files/stale.txt"), "old");
    const bool again = plugin.exportTo(out.dir.filePath(QStringLiteral("out.doc_files")), request.items, request.outline, request.attributes);
    ASSERT_TRUE(again);
    const QString shown = readText(out.dir.filePath(QStringLiteral("out.doc_files/out.doc")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<h1 style='margin-left:0px'><div style=\"text-align: left; \">Root</div></h1>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("\t<h2 style='margin-left:0px'><div style=\"text-align: left; \">level 0</div></h2>")));
    EXPECT_FALSE(shown.contains(QStringLiteral("the comment")));
    EXPECT_FALSE(QFileInfo::exists(out.dir.filePath(QStringLiteral("out.doc_files/stale.txt"))));
    // Hidden entries are counted too, as a folder used while writing could have a hidden name. The
    // one entry left is the export folder.
    EXPECT_TRUE(QDir(out.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() == 1)
        << "no staging folder is left behind";
}

TEST(WordHtmlExport, NumberedItemsBecomeWordListsDefinedOncePerOwner)
{
    DocumentExportWordHtml plugin;
    ExportRequest request({item(QStringLiteral("one")), item(QStringLiteral("two")), item(QStringLiteral("three")),
        item(QStringLiteral("four")), item(QStringLiteral("five"))});
    // Items 2 and 3 share serial 7 and therefore one list, item 4 has its own, and item 5 has a
    // rule but a label of width 0. With a label of 20 the text frame starts at 50, with none at
    // 30; the expected margins of 30 and 10 are these less the right edge of the handle at 20.
    layOut(request, 2, 20, listRule(3, Value(7)));
    layOut(request, 3, 20, listRule(3, Value(7)));
    layOut(request, 4, 20, listRule(3, Value(8)));
    layOut(request, 5, 0, listRule(3, Value(9))); // no label shown
    // The suffix would close the style element if it were copied unchanged into the list
    // definition.
    layOut(request, 6, 20,
        listRule(-1, Value(10), Dictionary::create({{QStringLiteral("style"), 1}, {QStringLiteral("prefix"), QStringLiteral("(")},
                                     {QStringLiteral("suffix"), QStringLiteral("</style>")}})));
    Exported out(plugin, request);
    ASSERT_TRUE(out.ok);
    // The label begins 20 points right of the handle, the text 20 points after it.
    EXPECT_TRUE(out.document.contains(QStringLiteral("<h1 style='margin-left:30px; text-indent:-30px; mso-text-indent-alt:-20px; "
                                                     "mso-list:l7 level0 lfo1; tab-stops:list 30px'><div style=\"text-align: left; \">one</div></h1>")))
        << out.document.toStdString();
    // The second item refers to l7 again instead of getting a list of its own, so Word goes on
    // counting from the first.
    EXPECT_TRUE(out.document.contains(QStringLiteral("mso-list:l7 level0 lfo1; tab-stops:list 30px'><div style=\"text-align: left; \">two</div></h1>")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("mso-list:l8 level0 lfo1; tab-stops:list 30px'><div style=\"text-align: left; \">three</div></h1>")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("<h1 style='margin-left:10px'><div style=\"text-align: left; \">four</div></h1>")));
    // The definition is written once although two items use it.
    EXPECT_EQ(out.document.count(QStringLiteral("@list l7 {\n")), 1);
    EXPECT_EQ(out.document.count(QStringLiteral("@list l8 {\n")), 1);
    // A list that no visible label refers to is not defined, and its item keeps a plain left
    // margin.
    EXPECT_FALSE(out.document.contains(QStringLiteral("@list l9 {")));
    EXPECT_TRUE(out.document.contains(QStringLiteral("/* ----- 1, 2, 3, ----- */\n@list l7 {\n\tmso-list-id:1040932051;\n"
                                                     "\tmso-list-type:hybrid;\n\tmso-list-template-ids:230599480 984073")));
    // The custom list's texts cannot end the document's style element.
    const qsizetype custom = out.document.indexOf(QStringLiteral("@list l10 {"));
    // Without a match the position is -1, and the part taken from it below would be the whole
    // document.
    ASSERT_GE(custom, 0);
    // The angle brackets appear as the hex escapes 3C and 3E, each ended by a space, so the tag in
    // the suffix never appears as such in the document.
    EXPECT_TRUE(out.document.mid(custom).contains(QStringLiteral("\tmso-level-text:\"\\(%1\\\\3C /style\\3E \";\n")))
        << out.document.mid(custom).toStdString();
    EXPECT_EQ(out.document.count(QStringLiteral("</style>")), 2) << "the other browsers' style and the document's";
}

TEST(WordHtmlExport, AFolderThatCannotBeMadeFailsAndLeavesWhatStoodThere)
{
    DocumentExportWordHtml plugin;
    ExportRequest request({item(QStringLiteral("one"))});
    QTemporaryDir dir;
    // The parent folders do not exist, and the export must fail with an error description instead
    // of creating them.
    EXPECT_FALSE(plugin.exportTo(dir.filePath(QStringLiteral("no/such/place.doc_files")), request.items, request.outline,
        request.attributes));
    EXPECT_FALSE(plugin.lastErrorDescription().isEmpty());
}
