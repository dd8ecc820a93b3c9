// The shared conversions of the format writers: XML name characters, escaping of rich text for
// HTML (but not inside tables and lists), links, tables and lists as HTML fragments, attachments
// as image files, the RTF re-indentation, font names of the older outliners, and the item an
// outline node names.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

using namespace ziv;
using namespace ziv::test;

TEST(TextConversions, XmlNameCharacters)
{
    // The two flags belong to two functions: one judges the first character of a name, the other
    // the characters after it.
    struct Case {
        char16_t c;
        bool first, later;
    };
    // Digits, hyphen and full stop may follow but not begin a name. The full-width digit 0xFF11
    // and 0xE9 are refused in both places, while the kana 0x3042 and the ideograph 0x65E5 are
    // accepted in both.
    const std::vector<Case> cases = {{u'a', true, true}, {u'Z', true, true}, {u'_', true, true}, {u':', true, true},
        {u'7', false, true}, {u'-', false, true}, {u'.', false, true}, {u' ', false, false}, {0xFF11, false, false},
        {0x3042, true, true}, {0x65E5, true, true}, {u'&', false, false}, {0xE9, false, false}};
    for (const Case& c : cases) {
        // The cast makes the trace show the character's number, which stays readable for the blank
        // and for characters outside ASCII.
        SCOPED_TRACE(int(c.c));
        EXPECT_EQ(xml_canUseAsNameForXML1(c.c), c.first);
        EXPECT_EQ(xml_canUseAsNameForXML2(c.c), c.later);
    }
}

TEST(TextConversions, RichTextIsEscapedForHtmlExceptInsideLists)
{
    // Line feed, carriage return and the Unicode line and paragraph separators each become one
    // <br>. The tab's span still holds a blank, so the words around it stay apart.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("a<b & \"c\" 'd'>"), QStringLiteral("a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;")},
        {QStringLiteral("tab\there"), QStringLiteral("tab<span class=\"tab\"> </span>here")},
        {QStringLiteral("one\ntwo\rthree\u2028four\u2029five"), QStringLiteral("one<br>two<br>three<br>four<br>five")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
    };
    for (const auto& [text, html] : cases) {
        SCOPED_TRACE(text.toStdString());
        Ref<AttributedString> string = AttributedString::create(text);
        EXPECT_EQ(html_attributedStringReplacingCharactersInString(string)->string(), html);
    }
    // A list keeps its characters for the text system's own escaping.
    Ref<AttributedString> listed = AttributedString::create(QStringLiteral("a<b\nx<y"));
    Ref<ParagraphStyle> item = ParagraphStyle::create();
    // The text list in the paragraph style is what marks a paragraph as part of a list; the
    // characters themselves contain no list marker.
    item->setTextLists({TextList::create(QStringLiteral("{decimal}."))});
    // "a<b" and its line feed take positions 0 to 3, so {4, 3} covers "x<y". The first paragraph
    // is escaped, its line feed included, and the second is left as it is: the exception holds for
    // the paragraph, not for the whole text.
    listed->addAttribute(ParagraphStyleAttributeName, Value(item), Range {4, 3});
    EXPECT_EQ(html_attributedStringReplacingCharactersInString(listed)->string(), QStringLiteral("a&lt;b<br>x<y"));
}

TEST(TextConversions, LinkedRunsBecomeHyperlinks)
{
    Ref<AttributedString> string = AttributedString::create(QStringLiteral("see here and there"));
    // Two links in one text show that positions stay right: the tags put around "here" at 4
    // lengthen the text, and "there", first at 13, must still be wrapped exactly.
    string->addAttribute(LinkAttributeName, QStringLiteral("http://example.com/a"), Range {4, 4});
    string->addAttribute(LinkAttributeName, QStringLiteral("http://example.com/b"), Range {13, 5});
    EXPECT_EQ(html_attributedStringConvertingLinkToHyperLink(string)->string(),
        QStringLiteral("see <a href=\"http://example.com/a\">here</a> and <a href=\"http://example.com/b\">there</a>"));
    EXPECT_TRUE(string->attributeAtIndex(LinkAttributeName, 10).isNil());
}

TEST(TextConversions, TablesBecomeHtmlFragmentsWithTheirOwnTokens)
{
    // A new text for each call, with "c1" and "c2" as the cells of a table between two ordinary
    // paragraphs.
    auto withTable = [] {
        // Both cells refer to this one table object, which makes them parts of the same table and
        // not two tables of one cell.
        auto table = TextTable::create();
        table->setNumberOfColumns(2);
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("before\nc1\nc2\nafter"));
        for (int i = 0; i < 2; ++i) {
            auto style = ParagraphStyle::create();
            style->setTextBlocks({TextTableBlock::create(table, 0, 1, i, 1)});
            // "before" and its line feed take 7 characters and each cell 3 with its line feed, so
            // the ranges are {7, 3} and {10, 3}.
            text->addAttribute(ParagraphStyleAttributeName, Value(style), Range {7 + i * 3, 3});
        }
        return text;
    };
    QString css;
    Ref<AttributedString> first = html_attributedStringConvertingTablesAndListsToHtml(withTable(), css);
    // The line feed after "before" is still a line feed: this conversion replaces the table's
    // paragraphs and leaves the text around them alone.
    EXPECT_TRUE(first->string().startsWith(QStringLiteral("before\n")));
    EXPECT_TRUE(first->string().endsWith(QStringLiteral("after")));
    // The text system's HTML of the table's paragraphs (it writes no table markup of its own).
    EXPECT_TRUE(first->string().contains(QStringLiteral("c1</p>"))) << first->string().toStdString();
    EXPECT_TRUE(first->string().contains(QStringLiteral("c2</p>")));
    // Position 10 lies inside the inserted HTML, which begins at 7. With no paragraph style there,
    // the fragment no longer counts as a table.
    EXPECT_TRUE(first->attributeAtIndex(ParagraphStyleAttributeName, 10).isNil());

    // Two conversions get different tokens, so their rules never meet.
    QString html1, html2, css1, css2;
    // The same text is converted twice, so a difference between the two style sheets can come from
    // nothing but the tokens.
    const Ref<AttributedString> a = AttributedString::create(QStringLiteral("x"));
    html_convertAttributedStringToHtml(a, html1, css1);
    html_convertAttributedStringToHtml(a, html2, css2);
    // There have to be rules at all before comparing them says anything about their tokens.
    ASSERT_FALSE(css1.isEmpty());
    EXPECT_NE(css1, css2);
}

TEST(TextConversions, AttachmentsBecomeImagesIconsOrStay)
{
    QTemporaryDir folder;
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // 72 dots per inch are 72 / 0.0254, about 2835 per metre. At that resolution a point is a
    // pixel, so the expected width and height are the 20 and 10 of the picture.
    picture.setDotsPerMeterX(2835); // 72 dpi
    picture.setDotsPerMeterY(2835);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The attachment stands between a literal "<" and ">". They are expected back unescaped, which
    // shows that the conversion replaces the attachment character and nothing beside it.
    auto attached = [](const Ref<FileWrapper>& wrapper, const QString& name) {
        wrapper->setPreferredFilename(name);
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("<"));
        text->appendAttributedString(*AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper)));
        text->appendAttributedString(*AttributedString::create(QStringLiteral(">")));
        return text;
    };

    // A picture, not saved for clicking.
    Ref<AttributedString> image = attached(FileWrapper::regularFileWithContents(png), QStringLiteral("a.png"));
    // The text is changed in place, so the checks read the string that was handed in. With false,
    // the picture is expected without a link around it.
    html_attributedStringConvertingAttachmentToHtml(image, folder.path(), false);
    // The first "<" is the text's own and the second opens the tag. Eight hexadecimal digits stand
    // before the file name, and the captured path is relative to the export folder.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^<<img src=\"(images/[0-9a-f]{8}_a\\.png)\" width=\"20\" height=\"10\" alt=\"a\\.png\">>$"))
              .match(image->string());
    // The captured path is used next, so the test has to stop here when nothing matched.
    ASSERT_TRUE(match.hasMatch()) << image->string().toStdString();
    EXPECT_FALSE(QImage(folder.filePath(match.captured(1))).isNull());

    // A PDF: its icon, linked to the saved file.
    Ref<AttributedString> pdf = attached(FileWrapper::regularFileWithContents("%PDF-1.4"), QStringLiteral("doc.pdf"));
    html_attributedStringConvertingAttachmentToHtml(pdf, folder.path(), true);
    // Two files are expected: the attachment under its own name, and an icon whose name ends in
    // png in place of pdf.
    const QRegularExpressionMatch icon = QRegularExpression(
        QStringLiteral("^<<a href=\"(attachments/[0-9a-f]{8}_doc\\.pdf)\"><img src=\"(icons/[0-9a-f]{8}_doc\\.png)\" alt=\"doc\\.pdf\"></a>>$"))
                                             .match(pdf->string());
    ASSERT_TRUE(icon.hasMatch()) << pdf->string().toStdString();
    // The saved attachment must hold the very bytes of the wrapper; the icon is merely required to
    // load as an image.
    EXPECT_EQ(fileContents(folder.filePath(icon.captured(1))), QByteArray("%PDF-1.4"));
    EXPECT_FALSE(QImage(folder.filePath(icon.captured(2))).isNull());

    // A folder stays an attachment character; a name with folders in it stays inside the export folder.
    Ref<AttributedString> directory = attached(FileWrapper::directoryWithFileWrappers(), QStringLiteral("../../f"));
    html_attributedStringConvertingAttachmentToHtml(directory, folder.path(), true);
    EXPECT_EQ(directory->string(), QStringLiteral("<") + QChar(AttachmentCharacter) + QStringLiteral(">"));
    // A link to a file elsewhere is not followed: nothing of it is copied.
    QTemporaryDir elsewhere;
    const QString secret = writeFile(elsewhere, QStringLiteral("secret.txt"), "private");
    Ref<AttributedString> linked = attached(FileWrapper::symbolicLinkWithDestination(secret), QStringLiteral("secret.txt"));
    html_attributedStringConvertingAttachmentToHtml(linked, folder.path(), true);
    EXPECT_EQ(linked->string(), QStringLiteral("<") + QChar(AttachmentCharacter) + QStringLiteral(">"));
    // The pattern has a star on both sides because saved files carry digits before their name.
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("attachments"))).entryList({QStringLiteral("*secret*")}).size());
    Ref<AttributedString> escaping = attached(FileWrapper::regularFileWithContents("x"), QStringLiteral("../../evil.txt"));
    html_attributedStringConvertingAttachmentToHtml(escaping, folder.path(), true);
    EXPECT_FALSE(escaping->string().contains(QStringLiteral("href=\"attachments/..")));
    // Joined to "attachments/", the name "../../evil.txt" would climb out of that folder and then
    // out of the export folder, so the parent of the export folder is where this check looks.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder.path()).dir().filePath(QStringLiteral("evil.txt"))));
}

TEST(TextConversions, RtfIndentationMovesTabsAndIndentsParagraphs)
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("first\nsecond\nthird"));
    auto style = ParagraphStyle::create();
    style->addTabStop(TextTab::create(TextTabType::Left, 72));
    style->setTailIndent(-10);
    // {0, 6} is "first" with its line feed. The other two paragraphs have no style of their own,
    // and the function has to give them one.
    text->addAttribute(ParagraphStyleAttributeName, Value(style), Range {0, 6});
    rtf_indentFieldString(text, 36, 18, -10);
    const auto first = text->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    const auto later = text->attributeAtIndex(ParagraphStyleAttributeName, 8).as<ParagraphStyle>();
    // Both styles are used through their pointers below, so a missing one has to end the test
    // here.
    ASSERT_TRUE(first && later);
    // The first paragraph starts at 18 and its further lines at 36. Its tail indent of -10 comes
    // out as 0 when -10 is handed in.
    EXPECT_EQ(first->firstLineHeadIndent(), 18);
    EXPECT_EQ(first->headIndent(), 36);
    EXPECT_EQ(first->tailIndent(), 0);
    // Every tab stop moves right by the head indent: the one at 72 stands at 108.
    ASSERT_EQ(first->tabStops()->count(), style->tabStops()->count());
    // The stops are compared with those of the style set above, which must itself stay unshifted:
    // if the function changed that object in place, the difference would be 0 and not 36.
    for (qsizetype i = 0; i < style->tabStops()->count(); ++i)
        EXPECT_EQ(first->tabStops()->objectAtIndex(i).as<TextTab>()->location(),
            style->tabStops()->objectAtIndex(i).as<TextTab>()->location() + 36);
    // Position 8 is in "second". Paragraphs after the first begin at the head indent of 36, not at
    // 18.
    EXPECT_EQ(later->firstLineHeadIndent(), 36);
}

TEST(TextConversions, FontNamesFromFamilyNumbers)
{
    // The keys are family numbers written as text, and "system" names the font to fall back on. An
    // empty name, as for 4, counts like a missing entry.
    const Ref<Dictionary> table = Dictionary::create({{QStringLiteral("3"), QStringLiteral("Helvetica")},
        {QStringLiteral("4"), QString()}, {QStringLiteral("system"), QStringLiteral("Geneva")}});
    EXPECT_EQ(fontNameForFontFamily(3, table), QStringLiteral("Helvetica"));
    EXPECT_EQ(fontNameForFontFamily(4, table), QStringLiteral("Geneva"));
    EXPECT_EQ(fontNameForFontFamily(9, table), QStringLiteral("Geneva"));
    // Without a "system" entry the name of the platform's system font is the last resort.
    EXPECT_EQ(fontNameForFontFamily(9, Dictionary::create()), Font::systemFontOfSize(12.0)->fontName());
}

TEST(TextConversions, ANodeNamesItsItemByTheNumberOfItsId)
{
    const Ref<Dictionary> seven = Dictionary::create({{QStringLiteral("item"), Dictionary::create()}});
    // The items are keyed by text while a node holds its ID as a number, so the lookup has to turn
    // 7 into "7".
    const Ref<Dictionary> items = Dictionary::create({{QStringLiteral("7"), seven}});
    auto node = [](const Value& id) { return Value(Dictionary::create({{QStringLiteral("ID"), id}})); };
    struct Case {
        const char* name;
        Value node;
        Ref<Dictionary> items;
        bool found;
    };
    // The entry that is no node holds the text "7", which would be a valid key; it must still find
    // nothing, because the ID is read from a dictionary.
    const Case cases[] = {
        {"a number id", node(Value::unsignedInteger(7)), items, true},
        {"an id the items lack", node(Value::unsignedInteger(8)), items, false},
        {"a node without an id", Value(Dictionary::create()), items, false},
        {"an entry that is no node", Value(QStringLiteral("7")), items, false},
        {"no items", node(Value::unsignedInteger(7)), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<Dictionary> item = itemOfNode(c.node, c.items);
        // Comparing the pointers demands the very dictionary stored in the items, so a change made
        // through the result reaches the items. A failed lookup gives null.
        EXPECT_EQ(item.get(), c.found ? seven.get() : nullptr);
    }
}
