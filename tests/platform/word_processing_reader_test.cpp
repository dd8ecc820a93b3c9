// Reading Word documents of Office Open XML: what a word processor's document gives back, and
// how a damaged zip, a zip of something else or a cut document ends in a reason instead of text.
#include "platform/office/WordProcessingReader.h"
#include "platform/office/WordProcessingWriter.h"
#include "platform/office/ZipReader.h"
#include "platform/office/ZipWriter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/textformats/DocumentTextReader.h"

#include <gtest/gtest.h>

#include "support/docx_fixture.h"
#include "support/qt_printers.h"

using namespace ziv;
using namespace ziv::test;

TEST(WordProcessingReader, ReadsBackWhatTheWriterWrote)
{
    Ref<ParagraphStyle> indented = ParagraphStyle::create();
    indented->setAlignment(TextAlignment::Center);
    indented->setHeadIndent(36);
    // Less than the head indent, so this is a hanging first line, which the file has to carry as a
    // difference and the reader has to turn back into a position.
    indented->setFirstLineHeadIndent(18);
    const Ref<Font> bold = FontManager::sharedFontManager().convertFontToHaveTrait(
        Font::fontWithName(QStringLiteral("DejaVu Sans"), 14), BoldFontMask);
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("Title & <more>\n"),
        Dictionary::create({{FontAttributeName, Value(bold)},
            {ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1))},
            {ParagraphStyleAttributeName, Value(indented)}}));
    // This paragraph has no newline of its own. The tab, the line separator and the double space
    // are the characters XML text would lose or change if they were written plainly.
    text->appendAttributedString(*AttributedString::create(QStringLiteral("a\tb\u2028c  d"),
        Dictionary::create({{UnderlineStyleAttributeName, 1}, {LinkAttributeName, QStringLiteral("https://example.org/")}})));
    // The two margins differ, so a reader that swapped them would be noticed.
    Ref<Dictionary> page = Dictionary::create({{PaperSizeDocumentAttribute, Value::size(QSizeF(612, 792))},
        {LeftMarginDocumentAttribute, Value(72.0f)}, {RightMarginDocumentAttribute, Value(90.0f)}});
    const QByteArray docx = wordProcessingDocumentData(*text, page.get(), WordProcessingFormat::Docx);

    Ref<Dictionary> attributes;
    QString error;
    const Ref<AttributedString> read = attributedStringWithOfficeOpenXml(docx, &attributes, &error);
    ASSERT_TRUE(read) << error.toStdString();
    // One newline more than was written: the reader ends the last paragraph too.
    EXPECT_EQ(read->string(), QStringLiteral("Title & <more>\na\tb\u2028c  d\n"));
    const Ref<Font> font = read->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->isBold());
    EXPECT_EQ(font->pointSize(), 14.0);
    EXPECT_EQ(font->familyName(), QStringLiteral("DejaVu Sans"));
    const Ref<Color> red = read->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>();
    ASSERT_TRUE(red);
    EXPECT_EQ(red->redComponent(), 1.0);
    const Ref<ParagraphStyle> style = read->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->headIndent(), 36.0);
    EXPECT_EQ(style->firstLineHeadIndent(), 18.0);
    EXPECT_EQ(style->alignment(), TextAlignment::Center);
    // The title and its newline take 15 characters, so 16 is the tab, which has to keep the
    // underline although it is not written as text.
    EXPECT_EQ(read->attributeAtIndex(UnderlineStyleAttributeName, 16).toInt(), 1);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->objectForKey(PaperSizeDocumentAttribute).toSize(), QSizeF(612, 792));
    EXPECT_EQ(attributes->doubleForKey(LeftMarginDocumentAttribute), 72.0);
    EXPECT_EQ(attributes->doubleForKey(RightMarginDocumentAttribute), 90.0);
}

// Zips that are damaged, or hold something other than a Word document, are refused with a
// reason; a document whose XML breaks off gives the text before the break and says so.
TEST(WordProcessingReader, DamagedAndForeignArchivesGiveTheReason)
{
    DocxParts parts;
    parts.body = docxParagraph("one") + docxParagraph("two");
    const QByteArray good = makeDocx(parts);
    // Finds the end record first and then searches backwards from it, which gives the last entry
    // of the directory. Cutting there removes that entry and the end record.
    const qsizetype directory = good.lastIndexOf(QByteArray("PK\x01\x02", 4), good.lastIndexOf(QByteArray("PK\x05\x06", 4)));
    // The name stands first in the entry's local header and again in the directory; the second hit
    // is the one wanted.
    const qsizetype document = good.indexOf("word/document.xml", good.indexOf("word/document.xml") + 1);
    ASSERT_GT(directory, 0);

    // Takes the bytes by value, so each case damages its own copy and the good archive stays whole
    // for the next.
    auto withByte = [](QByteArray bytes, qsizetype at, char value) {
        bytes[at] = value;
        return bytes;
    };
    ZipWriter other;
    other.addFile(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", false);
    other.addFile(QStringLiteral("content.xml"), "<office:document-content/>");
    ZipWriter huge;
    huge.addFile(QStringLiteral("word/document.xml"), QByteArray(1000, ' '));
    QByteArray claimsHuge = huge.finish();
    // The directory's uncompressed size of its only entry: four gigabytes less one.
    const qsizetype hugeEntry = claimsHuge.lastIndexOf(QByteArray("PK\x01\x02", 4));
    // The size is a four-byte field at offset 24 of a directory entry. The entry really holds 1000
    // spaces, so the refusal has to come from the claim.
    for (int i = 0; i < 4; ++i)
        claimsHuge[hugeEntry + 24 + i] = '\xff';
    // The second paragraph is left open, so the XML breaks off after text that has already been
    // read.
    DocxParts cut;
    cut.body = docxParagraph("kept") + "<w:p><w:r><w:t>lost";
    DocxParts empty;
    empty.body = "<w:p/><w:p><w:r><w:t></w:t></w:r></w:p><w:sectPr/>";

    struct Case {
        const char* name;
        QByteArray data;
        const char* reason;
    };
    // The end record takes 22 bytes, so dropping 30 removes it and the tail of the last entry.
    // Offset 40 lies past the 17 characters of the name, in what follows it. Offset 8 of a
    // directory entry holds its flags, whose lowest bit means encrypted. An empty archive is an
    // end record alone: the signature and 18 zero bytes.
    const std::vector<Case> cases = {
        {"cut before its directory", good.left(directory), "directory is missing"},
        {"cut inside its directory", good.left(good.size() - 30), "directory is missing"},
        {"a local header zeroed", withByte(good, 0, 0), "not in a format"},
        {"the document's bytes changed", withByte(good, good.indexOf("word/document.xml") + 40, 'Z'), "damaged"},
        {"the document's directory name changed", withByte(good, document, 'W'), "no Word document"},
        {"an encrypted entry", withByte(good, good.lastIndexOf(QByteArray("PK\x01\x02", 4)) + 8, 1), "password"},
        {"an OpenDocument text", other.finish(), "no Word document"},
        {"an entry claiming four gigabytes", claimsHuge, "too large"},
        {"an empty archive", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), "no Word document"},
        {"a document without text", makeDocx(empty), "no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextReadingError error;
        EXPECT_FALSE(attributedStringWithDocumentData(c.data, nullptr, &error));
        EXPECT_TRUE(error.description.contains(QLatin1String(c.reason))) << error.description.toStdString();
    }

    // A field's end with no field begun, inside a link.
    DocxParts unbalanced;
    // Neither end mark has a beginning, so a depth counted below zero could take the text after it
    // for part of a field. Both letters must come through.
    unbalanced.body = "<w:p><w:hyperlink r:id=\"none\"><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>a</w:t>"
                      "</w:r></w:hyperlink><w:r><w:fldChar w:fldCharType=\"end\"/><w:t>b</w:t></w:r></w:p>";
    const Ref<AttributedString> read = attributedStringWithOfficeOpenXml(makeDocx(unbalanced));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), QStringLiteral("ab\n"));

    // Two separate answers: the error says why there is no text, the damage says that the text
    // returned is not all of it.
    QString error, damage;
    const Ref<AttributedString> partial = attributedStringWithOfficeOpenXml(makeDocx(cut), nullptr, &error, &damage);
    ASSERT_TRUE(partial) << error.toStdString();
    // The text of the open paragraph is kept and gets its paragraph end as well.
    EXPECT_EQ(partial->string(), QStringLiteral("kept\nlost\n"));
    EXPECT_TRUE(damage.contains(QStringLiteral("damaged"))) << damage.toStdString();
}
